// The catalog's stored files: each collection is stored as a grid file (library/stored_files.h)
// whose columns library/table_layouts.h names. Tables exist only here, on the way to and from
// the files; the program works on the typed values.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "library/catalog.h"
#include "library/table.h"

namespace vidoria {

// The grid of a collection and back. A grid narrower than the layout reads as empty fields; cells
// past the layout are kept in the records' `more` (playlists: every column past the page column
// is a slot). A playlist's page column is generated while the program runs and stored empty.
Table LibraryGrid(const LibraryEntries& library);
LibraryEntries LibraryOfGrid(const Table& grid);
Table PlaylistGrid(const Playlists& playlists);
Playlists PlaylistsOfGrid(const Table& grid);
Table AccountGrid(const Accounts& accounts);
Accounts AccountsOfGrid(const Table& grid);

// As LoadGrid: all or nothing, StoreError when the file cannot be read or is damaged.
void Load(LibraryEntries& library, const std::string& path);
void Load(Playlists& playlists, const std::string& path);

// Start-up loading as LoadGridOrSetAside: the value keeps what the file does not store, a file
// that cannot be read is set aside, and the result is the notice to report.
std::optional<std::string> LoadOrSetAside(LibraryEntries& library, const std::string& path);
std::optional<std::string> LoadOrSetAside(Playlists& playlists, const std::string& path);
std::optional<std::string> LoadOrSetAside(Accounts& accounts, const std::string& path);

// As SaveGrid: each record left out is named in the result; throws StoreError when the file
// cannot be written.
[[nodiscard]] std::vector<std::string> Save(const LibraryEntries& library, const std::string& path);
[[nodiscard]] std::vector<std::string> Save(const Playlists& playlists, const std::string& path);
[[nodiscard]] std::vector<std::string> Save(const Accounts& accounts, const std::string& path);

}  // namespace vidoria
