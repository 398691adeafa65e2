/*
 * Checks that pruning empties exactly the slots whose text no library file name matches after case
 * folding.
 */
#include "playlists/playlist_prune.h"

#include <gtest/gtest.h>

#include "playlists/playlists_for_tests.h"

namespace vidoria {
namespace {

TEST(PrunePlaylistsTest, BlanksItemsNoLibraryEntryHasIgnoringLetterCase) {
  const LibraryEntries library = MakeLibrary({{"MOVIE", "/v/Holiday.mp4", "Holiday.mp4", "1:01:40"},
                                              {"TV", "/v/Été.mp4", "Été.mp4", "1:01:40"},
                                              {"", "", "", ""}});
  // Spaces make a text differ, so "  " and "Holiday.mp4 " go; the row name "Gone.mp4" is not a
  // slot and stays.
  Playlists playlists = MakePlaylists({
      {"Favorites", "PAGE", "holiday.MP4", "Gone.mp4", "", "ÉTÉ.mp4"},
      {"Gone.mp4", "", "  ", "Holiday.mp4 ", "Holiday.mp4"},
  });
  PrunePlaylists(playlists, library);
  EXPECT_EQ(CellsOf(playlists), (Cells{
                                    {"Favorites", "", "holiday.MP4", "", "", "ÉTÉ.mp4"},
                                    {"Gone.mp4", "", "", "", "Holiday.mp4", ""},
                                }));
}

TEST(PrunePlaylistsTest, AnEmptyLibraryEmptiesEveryPlaylist) {
  Playlists playlists = MakePlaylists({{"Favorites", "", "a.mp4", "b.mp4"}});
  // Neither a.mp4 nor b.mp4 is a library name, so both slots empty; the row and its two slots
  // remain.
  PrunePlaylists(playlists, LibraryEntries{1});
  EXPECT_EQ(CellsOf(playlists), (Cells{{"Favorites", "", "", ""}}));
}

}  // namespace
}  // namespace vidoria
