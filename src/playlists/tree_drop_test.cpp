/*
 * Drives DropOnTree through a fixture holding two playlists, a small library and a recorder of the
 * steps left due, and checks the catalog contents and the due steps for each kind of node.
 */
#include "playlists/tree_drop.h"

#include <gtest/gtest.h>

#include "library/library_entries.h"
#include "playlists/playlist_names.h"
#include "playlists/playlists_for_tests.h"

namespace vidoria {
namespace {

using Names = std::vector<std::string>;

class TreeDropTest : public ::testing::Test {
 protected:
  // Every drop goes through the fixture's own playlists, library and recorder, so a test reads the
  // results from those members afterwards.
  std::optional<std::string> Drop(DropNode node, const char* text, const Names& selected) {
    return DropOnTree(node, text, playlists_, library_, selected, recorder_.Hooks());
  }

  Playlists playlists_ = MakePlaylists({{"Favorites", "", "a.mp4"}, {"Mine"}});
  // Two files named Holiday.mp4 in different folders, and an unused entry.
  LibraryEntries library_ = MakeLibrary({{"MOVIE", "/v/Holiday.mp4", "Holiday.mp4", "1:01:40"},
                                         {"MOVIE", "/w/Holiday.mp4", "Holiday.mp4", "1:01:40"},
                                         {"MOVIE", "/v/Other.mp4", "Other.mp4", "1:01:40"},
                                         {"", "", "", ""}});
  RegenerationRecorder recorder_;
};

TEST_F(TreeDropTest, OnNoNodeOrOnPlaylistsCreatesAPlaylistOfTheSelection) {
  // The playlists and recorder are reset on each pass, so both nodes must yield the same name, row
  // and steps from the same start.
  for (DropNode node : {DropNode::kNone, DropNode::kPlaylists}) {
    playlists_ = MakePlaylists({{"Favorites"}});
    recorder_.Clear();
    // With only "Favorites" present, the expected new playlist is "Playlist 1" in row 1; the node
    // text plays no part in a create.
    EXPECT_EQ(Drop(node, "PLAYLISTS", {"b.mp4", "c.mp4"}), "Playlist 1");
    EXPECT_EQ(CellsOf(playlists_),
              (Cells{{"Favorites", "", "", ""}, {"Playlist 1", "", "b.mp4", "c.mp4"}}));
    // The new playlist's page once, however many entries it took.
    EXPECT_EQ(recorder_.Calls(), (Names{"page 1", "playlists"}));
  }
}

TEST_F(TreeDropTest, OnAPlaylistAddsTheEntriesItDoesNotHold) {
  EXPECT_EQ(Drop(DropNode::kPlaylist, "Favorites", {"a.mp4", "b.mp4"}), std::nullopt);
  EXPECT_EQ(CellsOf(playlists_),
            (Cells{{"Favorites", "", "a.mp4", "b.mp4"}, {"Mine", "", "", ""}}));
  // Row 0 is Favorites: b.mp4 is added, a.mp4, already held, is not added again, and the page is
  // due once.
  EXPECT_EQ(recorder_.Calls(), (Names{"page 0", "playlists"}));
}

TEST_F(TreeDropTest, OnTvShowsReclassifiesEveryEntryOfEachNameButNoUnusedOne) {
  // The empty name in the selection must not touch the unused entry, which stays in the empty
  // class.
  Drop(DropNode::kTvShows, "TV Shows", {"Holiday.mp4", ""});
  EXPECT_EQ(LibraryList(library_, "TV").items, (Names{"Holiday.mp4", "Holiday.mp4"}));
  EXPECT_EQ(LibraryList(library_, "MOVIE").items, (Names{"Other.mp4"}));
  EXPECT_EQ(LibraryList(library_, "").items, (Names{""}));
  EXPECT_EQ(recorder_.Calls(), (Names{"view", "playlists"}));

  // Moving back to Movies empties the TV class again.
  Drop(DropNode::kMovies, "Movies", {"Holiday.mp4"});
  EXPECT_EQ(LibraryList(library_, "TV").items, (Names{}));
}

TEST_F(TreeDropTest, OnAnyOtherNodeOrWithNothingSelectedChangesNothing) {
  const Playlists playlists = playlists_;
  const LibraryEntries library = library_;
  struct Case {
    DropNode node;
    const char* text;
    Names selected;
    Names due;
  };
  for (const Case& c : {
           Case{DropNode::kOther, "Streaming", {"Holiday.mp4"}, {"playlists"}},
           Case{DropNode::kPlaylist, "Mine", {}, {"playlists"}},
           Case{DropNode::kMovies, "Movies", {}, {"view", "playlists"}},
       }) {
    // Each case checks its own due steps; the catalog is compared once, after all three, against
    // copies taken before the first.
    recorder_.Clear();
    Drop(c.node, c.text, c.selected);
    EXPECT_EQ(recorder_.Calls(), c.due) << c.text;
  }
  EXPECT_EQ(playlists_, playlists);
  EXPECT_EQ(library_, library);
}

}  // namespace
}  // namespace vidoria
