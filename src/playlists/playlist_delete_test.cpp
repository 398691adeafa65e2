/*
 * Drives DeletePlaylist on small fixtures and checks the returned rows, the remaining cells and
 * the recorded regeneration calls.
 */
#include "playlists/playlist_delete.h"

#include <gtest/gtest.h>

#include "playlists/playlist_names.h"
#include "playlists/playlists_for_tests.h"

namespace vidoria {
namespace {

using Calls = std::vector<std::string>;
using Rows = std::vector<size_t>;

class DeletePlaylistTest : public ::testing::Test {
 protected:
  Playlists playlists_ =
      MakePlaylists({{"Favorites", "", "a.mp4"}, {"Mine", "", "b.mp4"}, {"Yours", "", "c.mp4"}});
  RegenerationRecorder recorder_;
};

TEST_F(DeletePlaylistTest, TheRowGoesAndTheRowsBelowMoveUp) {
  // Row 1 matches, so Delete removes it and "Yours" moves up to row 1.
  EXPECT_EQ(DeletePlaylist(playlists_, "Mine", recorder_.Hooks()), Rows{1});
  EXPECT_EQ(CellsOf(playlists_),
            (Cells{{"Favorites", "", "a.mp4", ""}, {"Yours", "", "c.mp4", ""}}));
  EXPECT_EQ(recorder_.Calls(), (Calls{"playlists"}));
}

TEST_F(DeletePlaylistTest, RowZeroIsEmptiedNotRemoved) {
  // Only row 0 matches; it keeps its place, with the name and both slots emptied.
  EXPECT_EQ(DeletePlaylist(playlists_, "Favorites", recorder_.Hooks()), Rows{0});
  EXPECT_EQ(CellsOf(playlists_),
            (Cells{{"", "", "", ""}, {"Mine", "", "b.mp4", ""}, {"Yours", "", "c.mp4", ""}}));
}

TEST_F(DeletePlaylistTest, EveryRowOfTheNameGoesEvenSideBySideBottomUp) {
  Playlists playlists = MakePlaylists({{"Favorites"}, {"Twin"}, {"Twin"}, {"Other"}, {"Twin"}});
  // Rows 4, 2 and 1 are returned in visiting order; "Other" at row 3 is passed over between them.
  EXPECT_EQ(DeletePlaylist(playlists, "Twin", recorder_.Hooks()), (Rows{4, 2, 1}));
  EXPECT_EQ(CellsOf(playlists), (Cells{{"Favorites", "", "", ""}, {"Other", "", "", ""}}));
}

TEST_F(DeletePlaylistTest, UnknownNameChangesAndGeneratesNothing) {
  const Playlists before = playlists_;
  // The match is exact, so "mine" finds no "Mine" and nothing is deleted or generated.
  EXPECT_TRUE(DeletePlaylist(playlists_, "mine", recorder_.Hooks()).empty());
  EXPECT_EQ(playlists_, before);
  EXPECT_TRUE(recorder_.Calls().empty());
}

}  // namespace
}  // namespace vidoria
