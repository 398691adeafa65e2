// The catalog service: the user's library, playlists and accounts (library/catalog.h), what the
// site generates from them, and their stored files.
//
// Its operations change the catalog, generate what that made due (each page once, in the order
// the operation left it) and return; they call neither the window nor the engine. The engine
// publishes Snapshot() for request threads after each of them, and the window takes its part
// (TakeWindowUpdate) once the call has returned.
//
// Threads: the owner's (main) thread only. The page buffers it writes are thread-safe and read by
// request threads (site/page_buffers.h); nothing else here is seen by another thread.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "library/activity_log.h"
#include "library/catalog.h"
#include "library/library_entries.h"
#include "playlists/playlist_rename.h"
#include "playlists/regeneration.h"
#include "playlists/tree_drop.h"
#include "site/page_buffers.h"
#include "site/playlist_pages.h"
#include "web/library_view.h"

namespace vidoria {

// What the window shows again because the catalog changed.
struct WindowUpdate {
  bool view = false;         // run the click action of the tree's selected node
  bool libraryList = false;  // rebuild the list on screen (the library's or the playlist's)
};

class CatalogService {
 public:
  using Report = std::function<void(const std::string& message)>;

  CatalogService(ActivityLog& activity, StatusBoard& status, PageBuffers& pages, Report report)
      : activity_(activity), status_(status), pages_(pages), report_(std::move(report)) {}

  // ---- Stored files, in the data folder ("" until Load: nothing is stored then).
  // Reads the watched folders, the accounts, the playlists and the library; a file that cannot be
  // read is reported and set aside, and the value keeps its first start's content.
  void Load(const std::string& dataFolder);
  void StoreLibrary();
  // The playlists, the library, with `withUsers` the accounts, and the watched folders (in the
  // order the window lists them).
  void Store(bool withUsers);

  // ---- What other services and the engine read.
  const Catalog& Data() const { return catalog_; }
  LibraryEntries& Library() { return catalog_.library; }  // the scan adds to it
  WatchedFolders& Folders() { return catalog_.folders; }  // the scan's rules change it
  LibraryView Snapshot() const;
  WindowUpdate TakeWindowUpdate() { return std::exchange(windowUpdate_, {}); }

  // ---- Generation.
  // The playlists page, the library pages, the playlists pruned of files the library lost, then
  // every playlist's page: what the window's first showing sets off.
  void FirstGeneration();
  // Regenerates the library pages and stores the library (the end of a scan pass); the window
  // rebuilds its list.
  void GenerateLibrary();

  // ---- The library's lists. "_" every classified entry, "MOVIE", "TV", or "" (the unused ones).
  const std::string& LibraryFilter() const { return libraryFilter_; }
  void SetLibraryFilter(std::string filter) { libraryFilter_ = std::move(filter); }
  ListResult LibraryListing() const;
  ListResult SearchLibrary(std::string_view text) const;
  void RemoveFromLibrary(const std::vector<std::string>& names);
  // The full paths of the entries named `name`, and of those whose extension is mp4.
  std::vector<std::string> PathsNamed(std::string_view name) const;
  std::vector<std::string> PathsToPlay(std::string_view name) const;

  // ---- Playlists (see playlists/*.h).
  std::vector<std::string> PlaylistNames() const;
  bool HasPlaylist(std::string_view name) const;
  ListResult PlaylistListing(std::string_view name) const;
  std::string CreatePlaylist(const std::vector<std::string>& selected);
  void AddToPlaylist(std::string_view name, const std::vector<std::string>& selected);
  void RemoveFromPlaylist(std::string_view name, const std::vector<std::string>& items);
  bool DeletePlaylist(std::string_view name);
  RenameOutcome RenamePlaylist(std::string_view oldName, std::string_view newName);
  std::optional<std::string> DropOnTree(DropNode node, std::string_view nodeText,
                                        const std::vector<std::string>& selected);

  // ---- Accounts.
  std::vector<std::string> UserNames() const;
  std::optional<std::string> AddUser(std::string_view name, std::string_view password);
  void RemoveUsers(const std::vector<std::string>& names);

 private:
  void Regenerate(const Regeneration& due);
  void GeneratePlaylistsPage();
  std::string Stored(std::string_view name) const { return dataFolder_ + std::string(name); }

  ActivityLog& activity_;
  StatusBoard& status_;
  PageBuffers& pages_;
  const Report report_;
  std::string dataFolder_;  // "" until Load: nothing is stored
  Catalog catalog_;
  PlaylistPages playlistTexts_;  // the playlists' generated pages and list files, row for row
  std::string libraryFilter_ = "_";
  WindowUpdate windowUpdate_;
};

}  // namespace vidoria
