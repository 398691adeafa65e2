/*
 * Converts the library, playlist and account collections to Tables and back, and routes loading
 * and saving through those grids. Each grid function puts one record per row: first the fixed
 * columns named in table_layouts, then the record's `more` cells. Each reverse function reads the
 * same columns back and gathers every later cell into `more`, so columns the program does not know
 * survive a read followed by a save. Load and LoadOrSetAside first build the grid of the current
 * value, let the stored-file layer fill it, then convert it back. Save converts once and hands the
 * grid to SaveGrid.
 */
#include "library/catalog_files.h"

#include <algorithm>

#include "library/stored_files.h"
#include "library/table_layouts.h"

namespace vidoria {
namespace {

// Cells of `row` from `from` on, as a record's `more`.
std::vector<std::string> CellsFrom(const Table& grid, int from, int row) {
  // Takes the cells from `from` up to ColCount; when `from` is at or past the width the result is
  // empty, e.g. a 4-column grid with `from` 4 gives {}.
  std::vector<std::string> cells;
  for (int col = from; col < grid.ColCount(); ++col) cells.push_back(grid.Cell(col, row));
  return cells;
}

// The layout width plus the longest `more` of any record, so every record's extra cells fit and
// shorter records end in empty cells; layout 4 with `more` sizes 2 and 0 gives 6 columns.
template <typename Record>
int WidthWithMore(const std::vector<Record>& records, int layout) {
  size_t more = 0;
  for (const Record& r : records) more = std::max(more, r.more.size());
  return layout + static_cast<int>(more);
}

// Writes `more` from column `from` on; the grid must already be that wide, which WidthWithMore
// ensures for the grids built here.
void PutMore(Table& grid, int from, int row, const std::vector<std::string>& more) {
  for (size_t i = 0; i < more.size(); ++i) grid.SetCell(from + static_cast<int>(i), row, more[i]);
}

// Shared by the three LoadOrSetAside overloads; the two function pointers pick the collection's
// conversions.
template <typename Value>
std::optional<std::string> LoadVia(Value& value, const std::string& path,
                                   Table (*toGrid)(const Value&), Value (*ofGrid)(const Table&)) {
  // Through a grid of the value, so that what the file does not store stays as it was.
  Table grid = toGrid(value);
  auto problem = LoadGridOrSetAside(grid, path);
  // The value is rebuilt from the grid whether or not a notice comes back.
  value = ofGrid(grid);
  return problem;
}

}  // namespace

Table LibraryGrid(const LibraryEntries& library) {
  // At least one row, so an empty vector is stored as one empty row, the same file
  // LibraryEntries{1} gives.
  Table grid(WidthWithMore(library, LibraryColumn::kCount),
             std::max<int>(1, static_cast<int>(library.size())));
  for (size_t i = 0; i < library.size(); ++i) {
    const int row = static_cast<int>(i);
    const LibraryEntry& e = library[i];
    grid.SetCell(LibraryColumn::kClass, row, e.cls);
    grid.SetCell(LibraryColumn::kPath, row, e.path);
    grid.SetCell(LibraryColumn::kName, row, e.name);
    grid.SetCell(LibraryColumn::kDuration, row, e.duration);
    PutMore(grid, LibraryColumn::kCount, row, e.more);
  }
  return grid;
}

// One entry per grid row, empty rows included, so a grid of one empty row reads back as one empty
// entry.
LibraryEntries LibraryOfGrid(const Table& grid) {
  LibraryEntries library;
  for (int row = 0; row < grid.RowCount(); ++row) {
    library.push_back({grid.Cell(LibraryColumn::kClass, row), grid.Cell(LibraryColumn::kPath, row),
                       grid.Cell(LibraryColumn::kName, row),
                       grid.Cell(LibraryColumn::kDuration, row),
                       CellsFrom(grid, LibraryColumn::kCount, row)});
  }
  return library;
}

Table PlaylistGrid(const Playlists& playlists) {
  // The width comes from SlotCount, shared by all playlists, and each row's items are written from
  // kFirstSlot on; the page column is never set here, so it stays empty.
  Table grid(PlaylistColumn::kFirstSlot + static_cast<int>(playlists.SlotCount()),
             static_cast<int>(playlists.Count()));
  for (size_t i = 0; i < playlists.Count(); ++i) {
    const int row = static_cast<int>(i);
    grid.SetCell(PlaylistColumn::kName, row, playlists[i].name);
    const auto& slots = playlists[i].items;
    for (size_t s = 0; s < slots.size(); ++s) {
      grid.SetCell(PlaylistColumn::kFirstSlot + static_cast<int>(s), row, slots[s]);
    }
  }
  return grid;
}

Playlists PlaylistsOfGrid(const Table& grid) {
  // Every column from kFirstSlot on is a slot, clamped at 0 for a grid narrower than that: a
  // one-column {"Favorites"} grid gives 0 slots, a three-column grid gives 1.
  const int slots = std::max(0, grid.ColCount() - PlaylistColumn::kFirstSlot);
  Playlists playlists(static_cast<size_t>(slots));
  for (int row = 0; row < grid.RowCount(); ++row) {
    // Row 0 is used without AddRow, so a fresh Playlists is relied on to hold one row already;
    // only the rows after it are added.
    if (row > 0) playlists.AddRow();
    Playlist& p = playlists.Row(static_cast<size_t>(row));
    // The page column is not read, so a page a file once held is dropped here.
    p.name = grid.Cell(PlaylistColumn::kName, row);
    for (int s = 0; s < slots; ++s)
      p.items[static_cast<size_t>(s)] = grid.Cell(PlaylistColumn::kFirstSlot + s, row);
  }
  return playlists;
}

Table AccountGrid(const Accounts& accounts) {
  // At least one row, as for the library grid, so an empty vector is stored as one empty account
  // row.
  Table grid(WidthWithMore(accounts, UserColumn::kCount),
             std::max<int>(1, static_cast<int>(accounts.size())));
  for (size_t i = 0; i < accounts.size(); ++i) {
    const int row = static_cast<int>(i);
    grid.SetCell(UserColumn::kName, row, accounts[i].name);
    grid.SetCell(UserColumn::kPassword, row, accounts[i].password);
    PutMore(grid, UserColumn::kCount, row, accounts[i].more);
  }
  return grid;
}

Accounts AccountsOfGrid(const Table& grid) {
  Accounts accounts;
  for (int row = 0; row < grid.RowCount(); ++row) {
    accounts.push_back({grid.Cell(UserColumn::kName, row), grid.Cell(UserColumn::kPassword, row),
                        CellsFrom(grid, UserColumn::kCount, row)});
  }
  return accounts;
}

void Load(LibraryEntries& library, const std::string& path) {
  // Starts from the grid of the current value, so the file replaces what it stores and the rest
  // comes from this grid.
  Table grid = LibraryGrid(library);
  LoadGrid(grid, path);
  library = LibraryOfGrid(grid);
}

void Load(Playlists& playlists, const std::string& path) {
  Table grid = PlaylistGrid(playlists);
  LoadGrid(grid, path);
  playlists = PlaylistsOfGrid(grid);
}

std::optional<std::string> LoadOrSetAside(LibraryEntries& library, const std::string& path) {
  return LoadVia(library, path, &LibraryGrid, &LibraryOfGrid);
}
std::optional<std::string> LoadOrSetAside(Playlists& playlists, const std::string& path) {
  return LoadVia(playlists, path, &PlaylistGrid, &PlaylistsOfGrid);
}
std::optional<std::string> LoadOrSetAside(Accounts& accounts, const std::string& path) {
  return LoadVia(accounts, path, &AccountGrid, &AccountsOfGrid);
}

// The grid is built once and passed straight to SaveGrid; the names it returns are those of the
// records left out.
std::vector<std::string> Save(const LibraryEntries& library, const std::string& path) {
  return SaveGrid(LibraryGrid(library), path);
}
std::vector<std::string> Save(const Playlists& playlists, const std::string& path) {
  return SaveGrid(PlaylistGrid(playlists), path);
}
std::vector<std::string> Save(const Accounts& accounts, const std::string& path) {
  return SaveGrid(AccountGrid(accounts), path);
}

}  // namespace vidoria
