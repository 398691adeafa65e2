/*
 * Exercises creating, filling and emptying playlists, checking the cells afterwards and which
 * regeneration calls the edits record.
 */
#include "playlists/playlist_edit.h"

#include <gtest/gtest.h>

#include "playlists/playlist_names.h"
#include "playlists/playlists_for_tests.h"

namespace vidoria {
namespace {

using Calls = std::vector<std::string>;

class PlaylistEditTest : public ::testing::Test {
 protected:
  RegenerationRecorder recorder_;
  // Every call in one test uses these hooks, so later checks see earlier calls too.
  Regeneration& regen_ = recorder_.Hooks();
};

TEST_F(PlaylistEditTest, NewPlaylistTakesTheNextNameAndTheSelectedEntries) {
  Playlists playlists = MakePlaylists({{"Favorites", "", "a.mp4"}, {"Playlist 1"}});
  // The last row "Playlist 1" is not blank, so a row 2 is added and named "Playlist 2".
  EXPECT_EQ(CreatePlaylist(playlists, {"x.mp4", "y.mp4"}, regen_), "Playlist 2");
  EXPECT_EQ(CellsOf(playlists), (Cells{{"Favorites", "", "a.mp4", ""},
                                       {"Playlist 1", "", "", ""},
                                       {"Playlist 2", "", "x.mp4", "y.mp4"}}));
  // Once, however many entries went in: only its final state is ever published.
  EXPECT_EQ(recorder_.Calls(), (Calls{"page 2"}));
}

TEST_F(PlaylistEditTest, NewPlaylistReusesOnlyABlankLastRow) {
  struct Case {
    const char* what;
    Cells before;
    Cells after;
  };
  for (const Case& c : {
           // A single row without name or items is blank, so the new playlist takes row 0 instead
           // of adding a row.
           Case{"deleted Favorites as the only row", {{}}, {{"Playlist 1", "", "n.mp4", ""}}},
           Case{"a playlist renamed to nothing keeps its entries",
                {{"", "", "kept.mp4"}},
                {{"", "", "kept.mp4", ""}, {"Playlist 1", "", "n.mp4", ""}}},
       }) {
    Playlists playlists = MakePlaylists(c.before);
    CreatePlaylist(playlists, {"n.mp4"}, regen_);
    EXPECT_EQ(CellsOf(playlists), c.after) << c.what;
  }
}

TEST_F(PlaylistEditTest, EntriesBeyondTheFreeSlotsWidenEveryRow) {
  Playlists playlists = MakePlaylists({{"Favorites", "", "x.mp4", "y.mp4"}, {"Playlist 1"}});
  // x.mp4 and y.mp4 fill both slots, so each of the three entries calls AddSlot: the slot count
  // goes from 2 to 5 and "Playlist 1" widens too.
  UpdatePlaylist(playlists, "Favorites", {"a.mp4", "b.mp4", "c.mp4"}, regen_);
  EXPECT_EQ(playlists.SlotCount(), 5u);
  EXPECT_EQ(CellsOf(playlists),
            (Cells{{"Favorites", "", "x.mp4", "y.mp4", "a.mp4", "b.mp4", "c.mp4"},
                   {"Playlist 1", "", "", "", "", "", ""}}));
  EXPECT_EQ(recorder_.Calls(), (Calls{"page 0"}));
}

// A text with a line break names no library file, and stored in a slot it would leave the whole
// playlist out of the playlist file.
TEST_F(PlaylistEditTest, HeldEntriesEmptyTextsAndLineBreaksAreSkipped) {
  Playlists playlists = MakePlaylists({{"Favorites", "", "a.mp4"}});
  // Only b.mp4 is added, into the second slot; a.mp4 and then the repeated b.mp4 are held, "" is
  // empty, and the last two hold a line feed or a carriage return.
  UpdatePlaylist(playlists, "Favorites", {"a.mp4", "", "x\ny.mp4", "b.mp4", "b.mp4", "z\r"},
                 regen_);
  EXPECT_EQ(CellsOf(playlists), (Cells{{"Favorites", "", "a.mp4", "b.mp4"}}));
  EXPECT_EQ(recorder_.Calls(), (Calls{"page 0"}));

  // Nothing new: the playlists neither change nor grow, and nothing is generated.
  UpdatePlaylist(playlists, "Favorites", {"b.mp4", "", "a.mp4"}, regen_);
  EXPECT_EQ(CellsOf(playlists), (Cells{{"Favorites", "", "a.mp4", "b.mp4"}}));
  // Still one call: the second update added nothing, so it left no page due.
  EXPECT_EQ(recorder_.Calls(), (Calls{"page 0"}));
}

TEST_F(PlaylistEditTest, APlaylistFileWithoutSlotsGetsOneWhenNeeded) {
  Playlists playlists = MakePlaylists({{"Favorites"}}, 1);  // a stored column count of 1
  // With no slot stored, FreeSlot finds none and AddSlot makes the first one.
  UpdatePlaylist(playlists, "Favorites", {"a.mp4"}, regen_);
  EXPECT_EQ(CellsOf(playlists), (Cells{{"Favorites", "", "a.mp4"}}));
}

TEST_F(PlaylistEditTest, RemovedEntryLeavesAGapThatTheNextAdditionFills) {
  Playlists playlists = MakePlaylists({{"Favorites"}, {"Mine", "", "a.mp4", "b.mp4", "c.mp4"}});
  RemoveFromPlaylist(playlists, "Mine", {"b.mp4"}, regen_);
  EXPECT_EQ(CellsOf(playlists)[1], (std::vector<std::string>{"Mine", "", "a.mp4", "", "c.mp4"}));
  // Both rows get their page, not only the edited one.
  EXPECT_EQ(recorder_.Calls(), (Calls{"playlists", "page 0", "page 1", "library"}));

  // d.mp4 goes into the lowest empty slot, the gap left by b.mp4, not after c.mp4.
  UpdatePlaylist(playlists, "Mine", {"d.mp4"}, regen_);
  EXPECT_EQ(CellsOf(playlists)[1],
            (std::vector<std::string>{"Mine", "", "a.mp4", "d.mp4", "c.mp4"}));
}

TEST_F(PlaylistEditTest, RemovalScopeIsTheNamedPlaylistOrEveryPlaylist) {
  const Cells before = {{"Favorites", "", "a.mp4", "b.mp4"},
                        {"Mine", "", "b.mp4", "a.mp4", "b.mp4"},
                        {"Mine", "", "c.mp4"}};
  Playlists named = MakePlaylists(before);
  // Both rows named "Mine" are emptied, including both copies of b.mp4 in row 1; Favorites keeps
  // its b.mp4.
  RemoveFromPlaylist(named, "Mine", {"b.mp4", "c.mp4"}, regen_);
  EXPECT_EQ(CellsOf(named), (Cells{{"Favorites", "", "a.mp4", "b.mp4", ""},
                                   {"Mine", "", "", "a.mp4", ""},
                                   {"Mine", "", "", "", ""}}));

  Playlists every = MakePlaylists(before);
  // Every row loses b.mp4, while c.mp4 stays since it was not listed.
  RemoveFromEveryPlaylist(every, {"b.mp4"}, regen_);
  EXPECT_EQ(CellsOf(every), (Cells{{"Favorites", "", "a.mp4", "", ""},
                                   {"Mine", "", "", "a.mp4", ""},
                                   {"Mine", "", "c.mp4", "", ""}}));
}

}  // namespace
}  // namespace vidoria
