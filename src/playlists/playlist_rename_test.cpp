/*
 * Checks each RenameOutcome, the names every row ends with, that items stay put and that only a
 * rename leaves the playlists page due.
 */
#include "playlists/playlist_rename.h"

#include <gtest/gtest.h>

#include "playlists/playlist_names.h"
#include "playlists/playlists_for_tests.h"

namespace vidoria {
namespace {

// The row names in row order, with items left out.
std::vector<std::string> Names(const Playlists& playlists) {
  std::vector<std::string> names;
  for (const Playlist& p : playlists.Rows()) names.push_back(p.name);
  return names;
}

TEST(RenamePlaylistTest, OutcomesAndTheNamesAfterwards) {
  using enum RenameOutcome;
  struct Case {
    const char* from;
    const char* to;
    RenameOutcome outcome;
    std::vector<std::string> names;
  };
  // Two rows share "Mine", as a stored file may have it; "Movies" came from a stored file too.
  const Cells before = {{"Favorites"}, {"Mine", "", "a.mp4"}, {"Movies"}, {"Mine"}};
  // Reserved titles match only in exact case, so "movies" and "Streaming" pass while "STREAMING"
  // is refused; the old name is checked first, so "Movies" gives kNotRenamable.
  for (const Case& c : {
           // Both "Mine" rows are renamed together, row 1 keeping its a.mp4.
           Case{"Mine", "Road trip", kRenamed, {"Favorites", "Road trip", "Movies", "Road trip"}},
           Case{"Mine", "Mine", kRenamed, {"Favorites", "Mine", "Movies", "Mine"}},  // cancelled
           Case{"Mine", "mine", kRenamed, {"Favorites", "mine", "Movies", "mine"}},
           Case{"Mine", "movies", kRenamed, {"Favorites", "movies", "Movies", "movies"}},
           Case{"Mine", "Streaming", kRenamed, {"Favorites", "Streaming", "Movies", "Streaming"}},
           Case{"Mine", "Users", kRenamed, {"Favorites", "Users", "Movies", "Users"}},
           Case{"Mine", "TV Shows", kReserved, {"Favorites", "Mine", "Movies", "Mine"}},
           Case{"Mine", "STREAMING", kReserved, {"Favorites", "Mine", "Movies", "Mine"}},
           Case{"Movies", "Films", kNotRenamable, {"Favorites", "Mine", "Movies", "Mine"}},
           Case{"Mine", "", kEmpty, {"Favorites", "Mine", "Movies", "Mine"}},
           Case{"Mine", "Favorites", kTaken, {"Favorites", "Mine", "Movies", "Mine"}},
           Case{"Mine", "Two\r\nlines", kLineBreak, {"Favorites", "Mine", "Movies", "Mine"}},
       }) {
    // Each case starts from a fresh copy and recorder, so no case sees another's rename or calls.
    Playlists playlists = MakePlaylists(before);
    RegenerationRecorder recorder;
    EXPECT_EQ(RenamePlaylist(playlists, c.from, c.to, recorder.Hooks()), c.outcome) << c.to;
    EXPECT_EQ(Names(playlists), c.names) << c.to;
    EXPECT_EQ(playlists[1].items[0], "a.mp4") << c.to;
    // Only kRenamed generates; every refusal returns before GeneratePlayLists.
    const auto expectedCalls =
        c.outcome == kRenamed ? std::vector<std::string>{"playlists"} : std::vector<std::string>{};
    EXPECT_EQ(recorder.Calls(), expectedCalls) << c.to;
  }
}

TEST(RenamePlaylistTest, APlaylistGivenASectionTitleCanBeRenamedBack) {
  Playlists playlists = MakePlaylists({{"Favorites"}});
  Regeneration due;
  // "ADVANCED" differs from the reserved "Advanced" in case, so like the others it is allowed as a
  // name.
  for (const char* section : {"Users", "Log", "Folder scan", "ADVANCED", "Streaming"}) {
    ASSERT_EQ(RenamePlaylist(playlists, "Favorites", section, due), RenameOutcome::kRenamed);
    EXPECT_TRUE(RenamablePlaylist(section));
    // The title given is not reserved, so the node can be renamed back.
    EXPECT_EQ(RenamePlaylist(playlists, section, "Favorites", due), RenameOutcome::kRenamed);
  }
}

}  // namespace
}  // namespace vidoria
