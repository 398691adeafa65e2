/*
 * Checks how free playlist names are numbered and which row a name resolves to when items are
 * added.
 */
#include "playlists/playlist_names.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "playlists/playlists_for_tests.h"

namespace vidoria {
namespace {

// One row per name, with no items.
Playlists Named(const std::vector<std::string>& names) {
  Cells rows;
  for (const std::string& name : names) rows.push_back({name});
  return MakePlaylists(rows);
}

TEST(UniquePlaylistNameTest, TakesTheFirstNumberNoPlaylistHasInAnyCase) {
  struct Case {
    std::vector<std::string> names;
    const char* unique;
  };
  for (const Case& c : {
           // Last case: "PLAYLIST 1" takes 1 ignoring case, while "Playlist 01" and "Playlist 1 "
           // are different texts and take nothing.
           Case{{"Favorites"}, "Playlist 1"},
           Case{{"Favorites", "Playlist 1"}, "Playlist 2"},
           Case{{"Favorites", "Playlist 1", "Playlist 2", "playlist 3"}, "Playlist 4"},
           Case{{"Favorites", "Playlist 2"}, "Playlist 1"},
           Case{{"PLAYLIST 1", "Playlist 01", "Playlist 1 "}, "Playlist 2"},
       }) {
    EXPECT_EQ(UniquePlaylistName(Named(c.names)), c.unique) << c.names.back();
  }
}

TEST(UniquePlaylistNameTest, CountsPastNinetyNineRatherThanRepeatAName) {
  std::vector<std::string> names;
  for (int n = 1; n <= 120; ++n) names.push_back("Playlist " + std::to_string(n));
  // All of 1 to 120 are taken, so the search stops at 121.
  EXPECT_EQ(UniquePlaylistName(Named(names)), "Playlist 121");
}

TEST(PlaylistRowTest, LastRowOfExactlyThatNameElseRowZero) {
  // Six playlists with two slots each: rows beyond the slot count are found like any other.
  const Playlists playlists = Named({"Favorites", "A", "B", "A", "C", "Sixth"});
  EXPECT_EQ(PlaylistRow(playlists, "Sixth"), 5u);
  // Two rows are named "A"; the search runs from the bottom and returns row 3.
  EXPECT_EQ(PlaylistRow(playlists, "A"), 3u);
  EXPECT_EQ(PlaylistRow(playlists, "Favorites"), 0u);
  // Names compare exactly, so "a" falls back to row 0 like an unknown name.
  EXPECT_EQ(PlaylistRow(playlists, "a"), 0u);
  EXPECT_EQ(PlaylistRow(playlists, "Unknown"), 0u);
}

}  // namespace
}  // namespace vidoria
