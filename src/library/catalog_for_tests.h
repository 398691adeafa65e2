// Test helpers: catalog values written as the rows of cells their stored grids hold (the columns
// of library/table_layouts.h), and library entries added by hand as a scan would add them.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "library/catalog.h"
#include "library/catalog_files.h"
#include "library/table.h"

namespace vidoria {

using Cells = std::vector<std::vector<std::string>>;  // rows of cells, left to right

// A table as wide as its longest row (at least `minCols`); short rows end in empty cells.
inline Table MakeTable(const Cells& rows, int minCols = 1) {
  int cols = minCols;
  for (const auto& row : rows) cols = std::max(cols, static_cast<int>(row.size()));
  Table table(cols, std::max<int>(1, static_cast<int>(rows.size())));
  for (size_t r = 0; r < rows.size(); ++r) {
    for (size_t c = 0; c < rows[r].size(); ++c) {
      table.SetCell(static_cast<int>(c), static_cast<int>(r), rows[r][c]);
    }
  }
  return table;
}

inline Cells CellsOf(const Table& table) {
  Cells rows(table.RowCount());
  for (int r = 0; r < table.RowCount(); ++r) {
    for (int c = 0; c < table.ColCount(); ++c) rows[r].push_back(table.Cell(c, r));
  }
  return rows;
}

// Playlists from rows of {name, page, slot, slot, ...}: the page cell is ignored, and every
// playlist gets as many slots as the longest row (at least `minCols` - 2).
inline Playlists MakePlaylists(const Cells& rows, int minCols = 4) {
  return PlaylistsOfGrid(MakeTable(rows, minCols));
}
inline Cells CellsOf(const Playlists& playlists) {
  return CellsOf(PlaylistGrid(playlists));
}
// Library entries from rows of {class, path, name, duration}.
inline LibraryEntries MakeLibrary(const Cells& rows) {
  return LibraryOfGrid(MakeTable(rows, 4));
}
inline Cells CellsOf(const LibraryEntries& library) {
  return CellsOf(LibraryGrid(library));
}
// Accounts from rows of {name, enciphered password}.
inline Accounts MakeAccounts(const Cells& rows) {
  return AccountsOfGrid(MakeTable(rows, 2));
}
inline Cells CellsOf(const Accounts& accounts) {
  return CellsOf(AccountGrid(accounts));
}

// Fills the last entry when its path is empty (an empty library is one empty entry), else adds
// one.
inline void AddLibraryRow(LibraryEntries& library, const std::string& path, const std::string& name,
                          const std::string& cls = "MOVIE", const std::string& duration = "") {
  if (library.empty() || !library.back().path.empty()) library.emplace_back();
  library.back() = LibraryEntry{cls, path, name, duration, {}};
}

}  // namespace vidoria
