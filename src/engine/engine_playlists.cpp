// The engine's playlists and accounts: every change regenerates what it touches and publishes
// the catalog for request threads.
#include "engine/engine.h"
#include "library/line_breaks.h"
#include "playlists/playlist_delete.h"
#include "playlists/playlist_edit.h"
#include "playlists/playlist_names.h"
#include "playlists/playlist_view.h"
#include "playlists/user_accounts.h"
#include "site/file_exists.h"
#include "site/playlist_pages.h"
#include "site/playlists_page.h"

namespace vidoria {

void Engine::Regenerate(const Regeneration& due) {
  for (const Regeneration::Step& step : due.Steps()) {
    switch (step.kind) {
      case Regeneration::Kind::kPlaylist: {
        const Playlists& playlists = catalog_.playlists;
        status_.Show("Generating " +
                     (step.row < playlists.Count() ? playlists[step.row].name : std::string()));
        GeneratePlayList(step.row, playlists, playlistTexts_, catalog_.library, ExistingFile,
                         pages_);
        status_.Clear();
        break;
      }
      case Regeneration::Kind::kPlaylistsPage:
        GeneratePlaylistsPage();
        break;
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

void Engine::GeneratePlaylistsPage() {
  status_.Show("Generating Playlists");
  GeneratePlayLists(catalog_.playlists, pages_);
  status_.Clear();
}

std::vector<std::string> Engine::PlaylistNames() const {
  std::vector<std::string> names;
  for (const Playlist& p : catalog_.playlists.Rows()) names.push_back(p.name);
  return names;
}

bool Engine::HasPlaylist(std::string_view name) const {
  for (const Playlist& p : catalog_.playlists.Rows()) {
    if (p.name == name) return true;
  }
  return false;
}

ListResult Engine::PlaylistListing(std::string_view name) const {
  return PlaylistViewItems(catalog_.playlists, name);
}

std::string Engine::CreatePlaylist(const std::vector<std::string>& selected) {
  Regeneration due;
  std::string name = vidoria::CreatePlaylist(catalog_.playlists, selected, due);
  Regenerate(due);
  PublishLibrary();
  return name;
}

void Engine::AddToPlaylist(std::string_view name, const std::vector<std::string>& selected) {
  Regeneration due;
  UpdatePlaylist(catalog_.playlists, name, selected, due);
  Regenerate(due);
  PublishLibrary();
}

void Engine::RemoveFromPlaylist(std::string_view name, const std::vector<std::string>& items) {
  Regeneration due;
  if (name.empty()) {
    RemoveFromEveryPlaylist(catalog_.playlists, items, due);
  } else {
    vidoria::RemoveFromPlaylist(catalog_.playlists, name, items, due);
  }
  Regenerate(due);
  PublishLibrary();
}

bool Engine::DeletePlaylist(std::string_view name) {
  Regeneration due;
  const std::vector<size_t> deleted = vidoria::DeletePlaylist(catalog_.playlists, name, due);
  DeletePlaylistTexts(playlistTexts_, deleted);
  Regenerate(due);
  PublishLibrary();
  return !deleted.empty();
}

RenameOutcome Engine::RenamePlaylist(std::string_view oldName, std::string_view newName) {
  Regeneration due;
  const RenameOutcome outcome = vidoria::RenamePlaylist(catalog_.playlists, oldName, newName, due);
  Regenerate(due);
  if (outcome == RenameOutcome::kLineBreak) {
    activity_.Add("Not renamed: " + Printable(oldName) + " keeps its name; " + Printable(newName) +
                  " has a line break, which the playlist file cannot store.");
  }
  PublishLibrary();
  return outcome;
}

std::optional<std::string> Engine::DropOnTree(DropNode node, std::string_view nodeText,
                                              const std::vector<std::string>& selected) {
  Regeneration due;
  auto created =
      vidoria::DropOnTree(node, nodeText, catalog_.playlists, catalog_.library, selected, due);
  Regenerate(due);
  PublishLibrary();
  return created;
}

std::vector<std::string> Engine::UserNames() const {
  return vidoria::UserNames(catalog_.accounts);
}

std::optional<std::string> Engine::AddUser(std::string_view name, std::string_view password) {
  auto problem = vidoria::AddUser(catalog_.accounts, name, password);
  if (problem) {
    // The password stays out of the log.
    activity_.Add(HasLineBreak(name) ? "Not added: the user name " + Printable(name) +
                                           " has a line break, which the user file cannot store."
                                     : "Not added: the password for the user " + std::string(name) +
                                           " cannot be stored.");
  }
  return problem;
}

void Engine::RemoveUsers(const std::vector<std::string>& names) {
  vidoria::RemoveUsers(catalog_.accounts, names);
}

}  // namespace vidoria
