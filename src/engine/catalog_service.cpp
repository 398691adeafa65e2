/*
 * Keeps the catalog: library, playlists, accounts and watched folders. It loads them from a data
 * folder and saves them back. Each playlist edit collects a Regeneration of due steps from the
 * playlist functions, then Regenerate runs those steps in order. A step regenerates a page, stores
 * the library, or sets a windowUpdate_ flag for the window to act on. Load must come first, since
 * both store methods do nothing while the data folder is empty. Progress goes to status_, storage
 * problems to report_ and refusals to activity_.
 */
#include "engine/catalog_service.h"

#include <functional>

#include "engine/stored_saves.h"
#include "library/catalog_files.h"
#include "library/line_breaks.h"
#include "library/stored_files.h"
#include "platform/file_names.h"
#include "playlists/playlist_delete.h"
#include "playlists/playlist_edit.h"
#include "playlists/playlist_names.h"
#include "playlists/playlist_prune.h"
#include "playlists/playlist_view.h"
#include "playlists/user_accounts.h"
#include "site/file_exists.h"
#include "site/library_pages.h"
#include "site/playlists_page.h"

namespace vidoria {

// ---- Stored files.

void CatalogService::Load(const std::string& dataFolder) {
  // Store and StoreLibrary skip their work while this is empty.
  dataFolder_ = dataFolder;
  catalog_.playlists.Row(0).name = kFavorites;
  // "_" is the same filter the window sets for the LIBRARY title.
  libraryFilter_ = "_";
  std::vector<std::string> folders;
  // Each file is read on its own: a problem is reported and loading goes on with the next file.
  if (auto problem = ReadLineFileOrSetAside(folders, Stored(kFoldersFileName))) report_(*problem);
  catalog_.folders = WatchedFolders(std::move(folders));
  if (auto problem = LoadOrSetAside(catalog_.accounts, Stored(kUsersFileName))) report_(*problem);
  if (auto problem = LoadOrSetAside(catalog_.playlists, Stored(kPlaylistsFileName))) {
    report_(*problem);
  }
  if (auto problem = LoadOrSetAside(catalog_.library, Stored(kLibraryFileName))) report_(*problem);
}

void CatalogService::StoreLibrary() {
  if (dataFolder_.empty()) return;
  SaveReported([&] { return Save(catalog_.library, Stored(kLibraryFileName)); }, report_);
}

// Each save is a separate statement with its own report, so a failing file does not keep the ones
// after it from being written. The folders are written in sorted order.
void CatalogService::Store(bool withUsers) {
  if (dataFolder_.empty()) return;
  SaveReported([&] { return Save(catalog_.playlists, Stored(kPlaylistsFileName)); }, report_);
  SaveReported([&] { return Save(catalog_.library, Stored(kLibraryFileName)); }, report_);
  if (withUsers) {
    SaveReported([&] { return Save(catalog_.accounts, Stored(kUsersFileName)); }, report_);
  }
  SaveReported([&] { return WriteLineFile(Stored(kFoldersFileName), catalog_.folders.Sorted()); },
               report_);
}

LibraryView CatalogService::Snapshot() const {
  return LibraryView{catalog_.library, catalog_.playlists, playlistTexts_};
}

// ---- Generation.

void CatalogService::FirstGeneration() {
  // The playlists page comes before the pruning: a playlist whose items all go stays listed on it
  // until that page is generated again.
  GeneratePlaylistsPage();
  // The library is generated before the pruning, and the name index is built after it, so it sees
  // the pruned playlists.
  GenerateLibrary();
  PrunePlaylists(catalog_.playlists, catalog_.library);
  const LibraryByName byName(catalog_.library);
  ExistingFiles existing;
  for (size_t row = 0; row < catalog_.playlists.Count(); ++row) {
    status_.Show("Generating " + catalog_.playlists[row].name);
    // One ExistingFiles object is passed by reference to every playlist's generation.
    GeneratePlayList(row, catalog_.playlists, playlistTexts_, byName, std::ref(existing), pages_);
    status_.Clear();
  }
}

void CatalogService::GenerateLibrary() {
  status_.Show("Updating Library");
  status_.Show("Checking files");
  status_.Show("Generating website");
  ExistingFiles existing;
  vidoria::GenerateLibrary(catalog_.library, catalog_.playlists, std::ref(existing), pages_);
  status_.Clear();
  // Each library generation also stores the library and asks the window to rebuild its list.
  StoreLibrary();
  windowUpdate_.libraryList = true;
}

void CatalogService::Regenerate(const Regeneration& due) {
  for (const Regeneration::Step& step : due.Steps()) {
    switch (step.kind) {
      // A row past the end still reaches GeneratePlayList; only the status shows an empty name.
      case Regeneration::Kind::kPlaylist: {
        const Playlists& playlists = catalog_.playlists;
        status_.Show("Generating " +
                     (step.row < playlists.Count() ? playlists[step.row].name : std::string()));
        // Unlike the first generation, this passes the library itself and the ExistingFile
        // function, not a name index and a shared ExistingFiles.
        GeneratePlayList(step.row, playlists, playlistTexts_, catalog_.library, ExistingFile,
                         pages_);
        status_.Clear();
        break;
      }
      case Regeneration::Kind::kPlaylistsPage:
        GeneratePlaylistsPage();
        break;
      // The view and list steps only set flags; the window picks them up later.
      case Regeneration::Kind::kView:
        windowUpdate_.view = true;
        break;
      case Regeneration::Kind::kLibraryList:
        StoreLibrary();
        windowUpdate_.libraryList = true;
        break;
    }
  }
}

void CatalogService::GeneratePlaylistsPage() {
  status_.Show("Generating Playlists");
  GeneratePlayLists(catalog_.playlists, pages_);
  status_.Clear();
}

// ---- The library's lists.

ListResult CatalogService::LibraryListing() const {
  return LibraryList(catalog_.library, libraryFilter_);
}

ListResult CatalogService::SearchLibrary(std::string_view text) const {
  return vidoria::SearchLibrary(catalog_.library, text);
}

void CatalogService::RemoveFromLibrary(const std::vector<std::string>& names) {
  vidoria::RemoveFromLibrary(catalog_.library, catalog_.playlists, names);
  GenerateLibrary();
}

// Several entries can share a name, and every matching path is returned in library order.
std::vector<std::string> CatalogService::PathsNamed(std::string_view name) const {
  std::vector<std::string> paths;
  for (const LibraryEntry& entry : catalog_.library) {
    if (entry.name == name) paths.push_back(entry.path);
  }
  return paths;
}

// Only paths whose extension is "mp4" are kept, so for the paths "a.mp4" and "a.mkv" one path is
// played.
std::vector<std::string> CatalogService::PathsToPlay(std::string_view name) const {
  std::vector<std::string> paths;
  for (std::string& path : PathsNamed(name)) {
    if (ExtensionOf(path) == "mp4") paths.push_back(std::move(path));
  }
  return paths;
}

// ---- Playlists.

std::vector<std::string> CatalogService::PlaylistNames() const {
  std::vector<std::string> names;
  for (const Playlist& p : catalog_.playlists.Rows()) names.push_back(p.name);
  return names;
}

// Names can repeat, and the first match is enough.
bool CatalogService::HasPlaylist(std::string_view name) const {
  for (const Playlist& p : catalog_.playlists.Rows()) {
    if (p.name == name) return true;
  }
  return false;
}

ListResult CatalogService::PlaylistListing(std::string_view name) const {
  return PlaylistViewItems(catalog_.playlists, name);
}

std::string CatalogService::CreatePlaylist(const std::vector<std::string>& selected) {
  Regeneration due;
  std::string name = vidoria::CreatePlaylist(catalog_.playlists, selected, due);
  Regenerate(due);
  return name;
}

void CatalogService::AddToPlaylist(std::string_view name,
                                   const std::vector<std::string>& selected) {
  Regeneration due;
  UpdatePlaylist(catalog_.playlists, name, selected, due);
  Regenerate(due);
}

void CatalogService::RemoveFromPlaylist(std::string_view name,
                                        const std::vector<std::string>& items) {
  Regeneration due;
  // The empty name, sent for the PLAYLISTS node, removes the items from every playlist.
  if (name.empty()) {
    RemoveFromEveryPlaylist(catalog_.playlists, items, due);
  } else {
    vidoria::RemoveFromPlaylist(catalog_.playlists, name, items, due);
  }
  Regenerate(due);
}

// Every row with the name can go. Their texts are dropped by row number, and the result is true
// when at least one row was deleted.
bool CatalogService::DeletePlaylist(std::string_view name) {
  Regeneration due;
  const std::vector<size_t> deleted = vidoria::DeletePlaylist(catalog_.playlists, name, due);
  DeletePlaylistTexts(playlistTexts_, deleted);
  Regenerate(due);
  return !deleted.empty();
}

RenameOutcome CatalogService::RenamePlaylist(std::string_view oldName, std::string_view newName) {
  Regeneration due;
  const RenameOutcome outcome = vidoria::RenamePlaylist(catalog_.playlists, oldName, newName, due);
  Regenerate(due);
  // Printable is used for both names, so the line break shows in the log instead of splitting the
  // line.
  if (outcome == RenameOutcome::kLineBreak) {
    activity_.Add("Not renamed: " + Printable(oldName) + " keeps its name; " + Printable(newName) +
                  " has a line break, which the playlist file cannot store.");
  }
  return outcome;
}

std::optional<std::string> CatalogService::DropOnTree(DropNode node, std::string_view nodeText,
                                                      const std::vector<std::string>& selected) {
  Regeneration due;
  auto created =
      vidoria::DropOnTree(node, nodeText, catalog_.playlists, catalog_.library, selected, due);
  Regenerate(due);
  return created;
}

// ---- Accounts.

std::vector<std::string> CatalogService::UserNames() const {
  return vidoria::UserNames(catalog_.accounts);
}

std::optional<std::string> CatalogService::AddUser(std::string_view name,
                                                   std::string_view password) {
  auto problem = vidoria::AddUser(catalog_.accounts, name, password);
  // The log names the user, through Printable when the name holds a line break, but never the
  // password.
  if (problem) {
    // The password stays out of the log.
    activity_.Add(HasLineBreak(name) ? "Not added: the user name " + Printable(name) +
                                           " has a line break, which the user file cannot store."
                                     : "Not added: the password for the user " + std::string(name) +
                                           " cannot be stored.");
  }
  return problem;
}

void CatalogService::RemoveUsers(const std::vector<std::string>& names) {
  vidoria::RemoveUsers(catalog_.accounts, names);
}

}  // namespace vidoria
