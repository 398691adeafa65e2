/*
 * Tests the library operations on entry values. Tests check duration formatting through a table of
 * seconds and texts. Adding is checked against the entries built and the status texts logged.
 * Listing and searching are checked against the mixed library of MixedLibrary, and removal is
 * checked in both the library and its playlists. Fixtures give each test a fresh log, status board
 * and one-entry library, so no state passes between tests.
 */
#include "library/library_entries.h"

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "library/catalog_for_tests.h"

namespace vidoria {
namespace {

using Names = std::vector<std::string>;

// The cases cover halves rounding to even (0.5, 1.5, 2.5), a value just past a half, a carry into
// minutes and hours (59.7, 3599.5), hours of two and three digits, and the negative and NaN inputs
// that count as 0.
TEST(SecondsToTimeTest, RoundsHalvesToEvenAndLeavesHoursUnpadded) {
  struct Case {
    double seconds;
    const char* text;
  };
  for (const Case& c : {
           Case{3700, "1:01:40"},
           Case{0, "0:00:00"},
           Case{0.5, "0:00:00"},
           Case{1.5, "0:00:02"},
           Case{2.5, "0:00:02"},
           Case{2.5000001, "0:00:03"},
           Case{59.7, "0:01:00"},
           Case{3599.5, "1:00:00"},
           Case{36000, "10:00:00"},
           Case{360000, "100:00:00"},
           Case{-5, "0:00:00"},
           Case{std::nan(""), "0:00:00"},
       }) {
    // Streaming the seconds names the failing case.
    EXPECT_EQ(SecondsToTime(c.seconds), c.text) << c.seconds;
  }
}

class AddToLibraryTest : public ::testing::Test {
 protected:
  // The status texts shown so far, in order.
  Names Shown() const {
    Names texts;
    for (const std::string& line : log_.Lines())
      texts.push_back(line.substr(std::string("t : ").size()));
    return texts;
  }
  static LibraryEntry Entry(const char* cls, const char* path, const char* name) {
    return {cls, path, name, "1:01:40", {}};
  }

  // A clock that always returns "t" keeps the log lines predictable.
  ActivityLog log_{[] { return "t"; }};
  StatusBoard status_{log_};
  // One empty entry, the form of an empty library.
  LibraryEntries library_{1};
};

// The first add fills the single empty entry instead of appending, so two adds give two entries.
TEST_F(AddToLibraryTest, FirstFileFillsEntryZeroAndLaterOnesAppend) {
  AddToLibrary(library_, "MOVIE", "/v/Holiday.mp4", 3, 1, status_);
  EXPECT_EQ(library_, LibraryEntries{Entry("MOVIE", "/v/Holiday.mp4", "Holiday.mp4")});
  AddToLibrary(library_, "TV", "/w/Show S01E01.mp4", 3, 3, status_);

  EXPECT_EQ(library_, (LibraryEntries{Entry("MOVIE", "/v/Holiday.mp4", "Holiday.mp4"),
                                      Entry("TV", "/w/Show S01E01.mp4", "Show S01E01.mp4")}));
  EXPECT_EQ(Shown(), (Names{"Holiday.mp4 (1 of 3)", "Show S01E01.mp4 (3 of 3)"}));
  // The status board keeps only the last text shown.
  EXPECT_EQ(status_.Text(), "Show S01E01.mp4 (3 of 3)");
}

TEST_F(AddToLibraryTest, ExactSamePathIsSkippedSilentlyButOtherCaseIsAdded) {
  AddToLibrary(library_, "MOVIE", "/v/a.mp4", 1, 1, status_);
  const LibraryEntries once = library_;
  status_.Clear();

  AddToLibrary(library_, "MOVIE", "/v/a.mp4", 5, 2, status_);
  EXPECT_EQ(library_, once);
  // After Clear, a skipped duplicate leaves the status empty and logs nothing more.
  EXPECT_EQ(status_.Text(), "");
  EXPECT_EQ(Shown(), Names{"a.mp4 (1 of 1)"});

  // The path comparison is case-sensitive, so a path differing only in case becomes a second
  // entry.
  AddToLibrary(library_, "MOVIE", "/v/A.mp4", 5, 3, status_);
  ASSERT_EQ(library_.size(), 2u);
  EXPECT_EQ(library_[1].path, "/v/A.mp4");
}

TEST_F(AddToLibraryTest, SameNameInAnotherFolderIsAnotherEntry) {
  AddToLibrary(library_, "MOVIE", "/v/a.mp4", 2, 1, status_);
  AddToLibrary(library_, "MOVIE", "/w/a.mp4", 2, 2, status_);
  EXPECT_EQ(library_, (LibraryEntries{Entry("MOVIE", "/v/a.mp4", "a.mp4"),
                                      Entry("MOVIE", "/w/a.mp4", "a.mp4")}));
}

TEST_F(AddToLibraryTest, LastEntryWithoutPathIsReused) {
  AddToLibrary(library_, "MOVIE", "/v/a.mp4", 2, 1, status_);
  library_.push_back({.cls = "TV"});  // a class but no path: still counts as unused
  AddToLibrary(library_, "MOVIE", "/v/b.mp4", 2, 2, status_);
  // Still two entries: the pathless entry was reused, and its class "TV" was overwritten.
  ASSERT_EQ(library_.size(), 2u);
  EXPECT_EQ(library_[1].cls, "MOVIE");
  EXPECT_EQ(library_[1].name, "b.mp4");
}

// Entries: Holiday (MOVIE), Show (TV), unused entry, Été (MOVIE).
LibraryEntries MixedLibrary() {
  // Built through the stored grid, so the unused row reads back with every field empty.
  return MakeLibrary({{"MOVIE", "/v/Holiday.mp4", "Holiday.mp4"},
                      {"TV", "/t/The Show.mp4", "The Show.mp4"},
                      {"", "", ""},
                      {"MOVIE", "/v/Un été à Paris.mp4", "Un été à Paris.mp4"}});
}

TEST(LibraryListTest, FilterPicksRowsByClass) {
  struct Case {
    const char* filter;
    Names items;
    const char* status;
  };
  // The "" case lists the unused entry's empty name, and "movie" shows that class matching is
  // case-sensitive.
  for (const Case& c : {
           Case{"_", {"Holiday.mp4", "The Show.mp4", "Un été à Paris.mp4"}, "3 items"},
           Case{"MOVIE", {"Holiday.mp4", "Un été à Paris.mp4"}, "2 items"},
           Case{"TV", {"The Show.mp4"}, "1 item"},
           Case{"", {""}, "1 item"},
           Case{"movie", {}, "0 items"},
       }) {
    const ListResult result = LibraryList(MixedLibrary(), c.filter);
    EXPECT_EQ(result.items, c.items) << c.filter;
    EXPECT_EQ(result.status, c.status) << c.filter;
  }
}

TEST(SearchLibraryTest, MatchesNameStartsAndInsidesIgnoringLetterCase) {
  const Names all{"Holiday.mp4", "The Show.mp4", "", "Un été à Paris.mp4"};
  struct Case {
    const char* text;
    Names items;
  };
  // Texts of fewer than two characters list everything, unused entries included. " ho" finds
  // "Holiday.mp4" but not "The Show.mp4", because " the show.mp4" contains "ho" only inside a
  // word.
  for (const Case& c : {
           Case{"", all},
           Case{"x", all},
           Case{"é", all},  // one character, two bytes
           Case{"ho", {"Holiday.mp4", "The Show.mp4"}},
           Case{" ho", {"Holiday.mp4"}},
           Case{" SH", {"The Show.mp4"}},
           Case{"ÉTÉ", {"Un été à Paris.mp4"}},  // letters beyond ASCII fold as people read them
           Case{" UN ÉTÉ À", {"Un été à Paris.mp4"}},
           Case{"été", {"Un été à Paris.mp4"}},
           Case{" été", {"Un été à Paris.mp4"}},
           Case{".MP4", {"Holiday.mp4", "The Show.mp4", "Un été à Paris.mp4"}},
           Case{"zz", {}},
       }) {
    const ListResult result = SearchLibrary(MixedLibrary(), c.text);
    EXPECT_EQ(result.items, c.items) << c.text;
    EXPECT_EQ(result.status, ItemCountStatus(c.items.size())) << c.text;
  }
}

TEST(ItemCountStatusTest, OnlyOneIsSingular) {
  EXPECT_EQ(ItemCountStatus(0), "0 items");
  EXPECT_EQ(ItemCountStatus(1), "1 item");
  EXPECT_EQ(ItemCountStatus(2), "2 items");
}

class RemoveFromLibraryTest : public ::testing::Test {
 protected:
  // Two entries share "a.mp4" in different folders, and both are expected to go.
  LibraryEntries library_ = MakeLibrary({{"MOVIE", "/v/a.mp4", "a.mp4"},
                                         {"MOVIE", "/v/b.mp4", "b.mp4"},
                                         {"TV", "/w/a.mp4", "a.mp4"},
                                         {"MOVIE", "/v/c.mp4", "c.mp4"}});
  // A name that happens to equal a file name is no slot.
  Playlists playlists_ = MakePlaylists(
      {{"Favorites", "", "a.mp4", "b.mp4", "a.mp4"}, {"a.mp4", "", "", "c.mp4", "a.mp4"}});
};

TEST_F(RemoveFromLibraryTest, RemovesEveryEntryOfTheNameAndEmptiesItsSlots) {
  RemoveFromLibrary(library_, playlists_, {"a.mp4"});
  EXPECT_EQ(CellsOf(library_),
            (Cells{{"MOVIE", "/v/b.mp4", "b.mp4", ""}, {"MOVIE", "/v/c.mp4", "c.mp4", ""}}));
  // The second playlist keeps the name "a.mp4", because only slot columns are compared.
  EXPECT_EQ(CellsOf(playlists_),
            (Cells{{"Favorites", "", "", "b.mp4", ""}, {"a.mp4", "", "", "c.mp4", ""}}));
}

TEST_F(RemoveFromLibraryTest, RemovingEverythingLeavesOneEmptyEntry) {
  // A name in no entry changes nothing, and the order of the names does not change the result.
  RemoveFromLibrary(library_, playlists_, {"c.mp4", "a.mp4", "b.mp4", "not there.mp4"});
  // Removing every entry still leaves the one-empty-entry form.
  EXPECT_EQ(library_, LibraryEntries{1});
  EXPECT_EQ(CellsOf(playlists_), (Cells{{"Favorites", "", "", "", ""}, {"a.mp4", "", "", "", ""}}));
}

}  // namespace
}  // namespace vidoria
