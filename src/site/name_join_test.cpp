/*
 * Checks the sorted join against a direct quadratic join. RowsByName lookups are checked by exact
 * name. SortNames is checked against a stable sort by ListOrderLess, and JoinNames against
 * QuadraticJoin, on random libraries drawn from a small set of clashing names. A last test
 * compares the pages and list files from LibraryPagesOf and PlaylistPageOf with texts assembled
 * from the quadratic join's rows. Fixed seeds make every round repeat the same way.
 */
#include "site/name_join.h"

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "library/catalog_for_tests.h"
#include "library/list_order.h"
#include "site/item_line.h"
#include "site/library_pages.h"
#include "site/list_files.h"
#include "site/markup.h"
#include "site/playlist_pages.h"
#include "site/site_test_helpers.h"

namespace vidoria {
namespace {

// The join as the pages were first written: the whole library walked once per sorted entry.
std::vector<int> QuadraticJoin(std::vector<std::string> sortedNames,
                               const LibraryEntries& library) {
  std::vector<int> rows;
  for (const std::string& name : sortedNames) {
    // Every row is scanned for each name, so rows come out grouped by name in list order and in
    // row order within a name, repeats included.
    for (size_t row = 0; row < library.size(); ++row) {
      if (library[row].name == name) rows.push_back(static_cast<int>(row));
    }
  }
  return rows;
}

// The part of a page after its title box: the entries and the closing blocks.
std::string AfterTitle(const std::string& page) {
  const std::string titleEnd = "</h2></div></div>\r\n";
  // Keeps everything after the first end of the title box, so the comparison covers only entries
  // and closing blocks.
  return page.substr(page.find(titleEnd) + titleEnd.size());
}

// Few distinct names, differing in case and in non-ASCII bytes, so that rows share names often;
// the long ones share their first eight bytes (or all but the case of them) and differ after.
const std::vector<std::string> kNames = {"a.mp4",
                                         "A.mp4",
                                         "b.mp4",
                                         "B.MP4",
                                         "é.mp4",
                                         "É.mp4",
                                         "",
                                         " ",
                                         "ab",
                                         "a",
                                         "zz",
                                         "Zz",
                                         "holiday 1.mp4",
                                         "Holiday 1.mp4",
                                         "holiday 10.mp4",
                                         "holiday 1.MP4",
                                         "holiday é.mp4"};

// The generated entries, with the paths that count as existing files.
struct RandomLibrary {
  LibraryEntries entries;
  std::set<std::string> present;
};

RandomLibrary MakeRandomLibrary(std::mt19937& random, int rows) {
  // At least one row, so a round that draws 0 still builds a one-row library.
  RandomLibrary library{LibraryEntries(static_cast<size_t>(std::max(rows, 1))), {}};
  for (size_t row = 0; row < library.entries.size(); ++row) {
    LibraryEntry& entry = library.entries[row];
    entry.name = kNames[random() % kNames.size()];
    // The row number in the path keeps paths distinct when names repeat, so presence is drawn per
    // row.
    entry.path = "/v" + std::to_string(row) + "/" + entry.name;
    // About one row in three is TV, and the rest split between MOVIE and Other.
    entry.cls = random() % 3 == 0 ? "TV" : random() % 2 ? "MOVIE" : "Other";
    // About three rows in four exist.
    if (random() % 4 != 0) library.present.insert(entry.path);
  }
  return library;
}

TEST(NameJoinTest, RowsAreFoundByExactNameInLibraryOrder) {
  const LibraryEntries library =
      MakeLibrary({{"x", "", "b"}, {"x", "", "a"}, {"x", "", "B"}, {"x", "", "b"}});
  const RowsByName rows(library);
  auto found = [&](std::string_view name) {
    const auto span = rows.Rows(name);
    return std::vector<int>(span.begin(), span.end());
  };
  // Rows 0 and 3 share "b" and row 2 differs only in case, so the lookup is exact and keeps
  // library order.
  EXPECT_EQ(found("b"), (std::vector<int>{0, 3}));
  EXPECT_EQ(found("B"), (std::vector<int>{2}));
  // A name no row has, including the empty name, gives an empty span.
  EXPECT_EQ(found("c"), (std::vector<int>{}));
  EXPECT_EQ(found(""), (std::vector<int>{}));
}

TEST(NameJoinTest, MatchesTheQuadraticJoinOnRandomTables) {
  std::mt19937 random(7);
  for (int round = 0; round < 300; ++round) {
    const RandomLibrary library = MakeRandomLibrary(random, static_cast<int>(random() % 60));
    std::vector<std::string> names;
    const int count = static_cast<int>(random() % 40);
    for (int i = 0; i < count; ++i) names.push_back(kNames[random() % kNames.size()]);
    // Every round holds a name no row has, so the join must skip names without rows.
    names.push_back("absent.mp4");

    std::vector<std::string_view> views(names.begin(), names.end());
    SortNames(views);
    std::vector<std::string> sorted(views.begin(), views.end());
    std::vector<std::string> oracleSorted = names;
    // The stable sort keeps equal names in input order. Equal names are the same bytes, so
    // SortNames's unstable sort must still yield an equal vector.
    std::stable_sort(
        oracleSorted.begin(), oracleSorted.end(),
        [](const std::string& a, const std::string& b) { return ListOrderLess(a, b); });
    ASSERT_EQ(sorted, oracleSorted);

    // Equal vectors mean the same rows in the same order, with a repeated name contributing its
    // rows once per occurrence.
    EXPECT_EQ(JoinNames(views, RowsByName(library.entries)),
              QuadraticJoin(sorted, library.entries));
  }
}

// The generated texts, not just the rows: the library pages and a playlist's page and list file
// built from the quadratic join are the same bytes.
TEST(NameJoinTest, PagesMatchThoseOfTheQuadraticJoin) {
  std::mt19937 random(11);
  for (int round = 0; round < 100; ++round) {
    const RandomLibrary library = MakeRandomLibrary(random, 1 + static_cast<int>(random() % 40));
    const LibraryEntries& grid = library.entries;
    // Only paths drawn into present count as existing.
    const FileExists exists = testing::ExistingOnly(library.present);

    std::vector<std::string> presentNames;
    for (const LibraryEntry& entry : grid) {
      // The expected library texts join only the names of existing files.
      if (exists(entry.path)) presentNames.push_back(entry.name);
    }
    std::stable_sort(
        presentNames.begin(), presentNames.end(),
        [](const std::string& a, const std::string& b) { return ListOrderLess(a, b); });
    std::string libraryItems, movieItems, libraryList;
    for (int row : QuadraticJoin(presentNames, grid)) {
      const LibraryEntry& entry = grid[static_cast<size_t>(row)];
      libraryItems += ItemLine(entry.cls, entry.name);
      // The movies page takes the same rows, filtered to class MOVIE.
      if (entry.cls == "MOVIE") movieItems += ItemLine(entry.cls, entry.name);
      libraryList += ListLine("library", entry.name);
    }
    const LibraryPages pages = LibraryPagesOf(grid, Playlists(), exists);
    EXPECT_EQ(AfterTitle(pages.library), libraryItems + BackBox() + FooterBlock());
    EXPECT_EQ(AfterTitle(pages.movies), movieItems + BackBox() + FooterBlock());
    EXPECT_EQ(pages.libraryList, libraryList);

    // Four playlists, of which only the first is named and filled.
    Playlists playlists(4);
    playlists.Row(0).name = "P";
    std::vector<std::string> items;
    for (std::string& slot : playlists.Row(0).items) {
      slot = kNames[random() % kNames.size()];
      // Empty slots join nothing, so they are left out of the expected items.
      if (!slot.empty()) items.push_back(slot);
    }
    std::stable_sort(items.begin(), items.end(), [](const std::string& a, const std::string& b) {
      return ListOrderLess(a, b);
    });
    std::string playlistItems, playlistList;
    for (int row : QuadraticJoin(items, grid)) {
      const LibraryEntry& entry = grid[static_cast<size_t>(row)];
      playlistList += ListLine("P", entry.name);
      // The list file takes every joined row, but the page only rows whose file exists.
      if (exists(entry.path)) playlistItems += ItemLine(entry.cls, entry.name);
    }
    const PlaylistPage playlist = PlaylistPageOf(playlists, 0, LibraryByName(grid), exists);
    EXPECT_EQ(AfterTitle(playlist.page), playlistItems + BackBox() + FooterBlock());
    EXPECT_EQ(playlist.listFile, playlistList);
  }
}

}  // namespace
}  // namespace vidoria
