/*
 * Carries out the same library operations directly on a library Table and a playlist Table instead
 * of typed values. Rows are addressed through LibraryColumn and PlaylistColumn. Adding reuses the
 * last row when its path cell is empty, after widening the table to the full layout. Removal
 * deletes rows with DeleteGridRow and clears matching cells from the first slot column on.
 */
#include "library/library_table.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "platform/file_names.h"
#include "text/case_fold.h"
#include "text/utf8.h"

namespace vidoria {
namespace {

// The same pairing of names and count line as for the entry values.
ListResult WithStatus(std::vector<std::string> items) {
  ListResult result{std::move(items), {}};
  result.status = ItemCountStatus(result.items.size());
  return result;
}

}  // namespace

std::string SecondsToTime(double seconds) {
  // Beyond 2^53 a double holds whole numbers only; capping there keeps the conversion defined.
  constexpr double kLargest = 9007199254740992.0;
  if (!(seconds > 0)) seconds = 0;  // also NaN
  if (seconds > kLargest) seconds = kLargest;
  double whole = std::floor(seconds);
  const double fraction = seconds - whole;
  if (fraction > 0.5 || (fraction == 0.5 && std::fmod(whole, 2) != 0)) whole += 1;
  const int64_t s = static_cast<int64_t>(whole);
  char text[48];
  std::snprintf(text, sizeof text, "%1.1lld:%2.2lld:%2.2lld", static_cast<long long>(s / 3600),
                static_cast<long long>(s % 3600 / 60), static_cast<long long>(s % 60));
  return text;
}

void AddToLibrary(Table& libraryTable, std::string_view cls, std::string_view fullPath, int count,
                  int position, StatusBoard& status) {
  for (int row = 0; row < libraryTable.RowCount(); ++row) {
    // Only the path column is compared, exactly and case-sensitively.
    if (libraryTable.Cell(LibraryColumn::kPath, row) == fullPath) return;
  }
  AddNewToLibrary(libraryTable, cls, fullPath, count, position, status);
}

void AddNewToLibrary(Table& libraryTable, std::string_view cls, std::string_view fullPath,
                     int count, int position, StatusBoard& status) {
  const std::string name = FileNameOf(fullPath);
  status.Show(name + " (" + std::to_string(position) + " of " + std::to_string(count) + ")");

  // A table read from a narrower file is widened first, so the writes to the class, path, name and
  // duration columns below land inside it.
  if (libraryTable.ColCount() < LibraryColumn::kCount)
    libraryTable.SetColCount(LibraryColumn::kCount);
  // The table must hold at least one row, since the last row is read here; an empty library is one
  // empty row.
  int row = libraryTable.RowCount() - 1;
  if (!libraryTable.Cell(LibraryColumn::kPath, row).empty()) {
    libraryTable.AddRow();
    ++row;
  }
  // Each field is written to its own column, and cells past the layout are left as they were.
  libraryTable.SetCell(LibraryColumn::kClass, row, std::string(cls));
  libraryTable.SetCell(LibraryColumn::kPath, row, std::string(fullPath));
  libraryTable.SetCell(LibraryColumn::kName, row, name);
  static const std::string kNominal = SecondsToTime(kNominalSeconds);
  libraryTable.SetCell(LibraryColumn::kDuration, row, kNominal);
}

ListResult LibraryList(const Table& libraryTable, std::string_view libraryFilter) {
  std::vector<std::string> items;
  for (int row = 0; row < libraryTable.RowCount(); ++row) {
    const std::string& cls = libraryTable.Cell(LibraryColumn::kClass, row);
    // "_" selects every row with a class; otherwise only an exact class match, so "" lists unused
    // rows.
    if (libraryFilter == "_" ? !cls.empty() : cls == libraryFilter) {
      items.push_back(libraryTable.Cell(LibraryColumn::kName, row));
    }
  }
  return WithStatus(std::move(items));
}

ListResult SearchLibrary(const Table& libraryTable, std::string_view text) {
  // Characters, not bytes: a single "é" is one character, as the user typed one.
  const bool everything = Utf8CharacterCount(text) < 2;
  const std::string wanted = FoldCase(text);
  std::vector<std::string> items;
  for (int row = 0; row < libraryTable.RowCount(); ++row) {
    const std::string& name = libraryTable.Cell(LibraryColumn::kName, row);
    // The prefixed space lets a leading space in the text anchor the match at the start of the
    // name.
    if (everything || (" " + FoldCase(name)).find(wanted) != std::string::npos) {
      items.push_back(name);
    }
  }
  return WithStatus(std::move(items));
}

std::string ItemCountStatus(size_t count) {
  return std::to_string(count) + (count == 1 ? " item" : " items");
}

void RemoveFromLibrary(Table& libraryTable, Table& playlistTable,
                       const std::vector<std::string>& names) {
  for (auto name = names.rbegin(); name != names.rend(); ++name) {
    // Rows go bottom to top, so deleting one does not move the rows still to check.
    for (int row = libraryTable.RowCount() - 1; row >= 0; --row) {
      if (libraryTable.Cell(LibraryColumn::kName, row) == *name) DeleteGridRow(libraryTable, row);
    }
    for (int row = 0; row < playlistTable.RowCount(); ++row) {
      // Scanning starts at kFirstSlot, so name and page cells are never cleared, even when they
      // equal a removed file name.
      for (int col = PlaylistColumn::kFirstSlot; col < playlistTable.ColCount(); ++col) {
        if (playlistTable.Cell(col, row) == *name) playlistTable.SetCell(col, row, {});
      }
    }
  }
}

}  // namespace vidoria
