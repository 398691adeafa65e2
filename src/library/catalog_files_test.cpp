#include "library/catalog_files.h"

#include <gtest/gtest.h>

#include "library/catalog_for_tests.h"
#include "library/stored_files.h"

namespace vidoria {
namespace {

// What the program writes reads back as the same values and the same bytes.
TEST(CatalogFilesTest, GridsOfTheProgramsOwnShapeGoThereAndBackUnchanged) {
  const Cells library{{"MOVIE", "/v/a.mp4", "a.mp4", "1:01:40"},
                      {"", "", "", ""},
                      {"TV", "/w/b.mp4", "b.mp4", "1:01:40"}};
  const Cells playlists{
      {"Favorites", "", "a.mp4", "", "b.mp4"}, {"", "", "", "", ""}, {"Trip", "", "", "a.mp4", ""}};
  const Cells accounts{{"ann", "x1"}, {" ", "y2"}};
  for (const Cells& grid : {library, Cells{{"", "", "", ""}}}) {
    const Table stored = MakeTable(grid, 4);
    EXPECT_EQ(LibraryGrid(LibraryOfGrid(stored)), stored);
    EXPECT_EQ(GridBytes(LibraryGrid(LibraryOfGrid(stored)), "L"), GridBytes(stored, "L"));
  }
  const Table storedPlaylists = MakeTable(playlists);
  EXPECT_EQ(PlaylistGrid(PlaylistsOfGrid(storedPlaylists)), storedPlaylists);
  EXPECT_EQ(PlaylistsOfGrid(storedPlaylists).SlotCount(), 3u);
  const Table storedAccounts = MakeTable(accounts);
  EXPECT_EQ(AccountGrid(AccountsOfGrid(storedAccounts)), storedAccounts);
}

TEST(CatalogFilesTest, FreshValuesAreTheEmptyTablesOfTheirFiles) {
  EXPECT_EQ(GridBytes(LibraryGrid(LibraryEntries{1}), "L"), "4\r\n1\r\n\r\n\r\n\r\n\r\n");
  EXPECT_EQ(GridBytes(PlaylistGrid(Playlists()), "P"), "4\r\n1\r\n\r\n\r\n\r\n\r\n");
  EXPECT_EQ(GridBytes(AccountGrid(Accounts{1}), "U"), "2\r\n1\r\n\r\n\r\n");
}

// A generated page never reaches the file, whatever a file once held in its column.
TEST(CatalogFilesTest, APlaylistsPageColumnIsReadAsNothingAndStoredEmpty) {
  const Playlists read = PlaylistsOfGrid(MakeTable({{"Trip", "<html>old page</html>", "a.mp4"}}));
  EXPECT_EQ(read[0].name, "Trip");
  EXPECT_EQ(read[0].items, std::vector<std::string>{"a.mp4"});
  EXPECT_EQ(CellsOf(PlaylistGrid(read)), (Cells{{"Trip", "", "a.mp4"}}));
}

// Files of another shape: cells past the layout are kept for the next save, cells a narrow file
// lacks read as empty fields.
TEST(CatalogFilesTest, WiderGridsKeepTheirExtraCellsAndNarrowOnesReadAsEmptyFields) {
  const Table wide = MakeTable({{"MOVIE", "/v/a.mp4", "a.mp4", "1:01:40", "extra", "more"},
                                {"TV", "/v/b.mp4", "b.mp4", "1:01:40"}});
  LibraryEntries library = LibraryOfGrid(wide);
  EXPECT_EQ(library[0].more, (std::vector<std::string>{"extra", "more"}));
  library.push_back({"TV", "/v/c.mp4", "c.mp4", "1:01:40", {}});
  EXPECT_EQ(CellsOf(LibraryGrid(library)).back(),
            (std::vector<std::string>{"TV", "/v/c.mp4", "c.mp4", "1:01:40", "", ""}));
  EXPECT_EQ(CellsOf(LibraryGrid(library))[0], CellsOf(wide)[0]);

  const LibraryEntries narrow = LibraryOfGrid(MakeTable({{"MOVIE", "/v/a.mp4"}}));
  EXPECT_EQ(narrow, (LibraryEntries{{"MOVIE", "/v/a.mp4", "", "", {}}}));
  const Accounts wideAccounts = AccountsOfGrid(MakeTable({{"ann", "x1", "note"}}));
  EXPECT_EQ(CellsOf(AccountGrid(wideAccounts)), (Cells{{"ann", "x1", "note"}}));
  EXPECT_EQ(PlaylistsOfGrid(MakeTable({{"Favorites"}})).SlotCount(), 0u);
  // A user file of one column: the password of an account added since is stored beside it.
  Accounts names = AccountsOfGrid(MakeTable({{"ann"}}));
  names[0].password = "x1";
  EXPECT_EQ(CellsOf(AccountGrid(names)), (Cells{{"ann", "x1"}}));
}

}  // namespace
}  // namespace vidoria
