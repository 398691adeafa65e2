// The engine's playlists and accounts: the catalog service changes and generates, the engine
// publishes what request threads see.
#include "engine/engine.h"

namespace vidoria {

// Queries go straight to catalog_ and publish nothing, since nothing changes.
std::vector<std::string> Engine::PlaylistNames() const {
  return catalog_.PlaylistNames();
}

bool Engine::HasPlaylist(std::string_view name) const {
  return catalog_.HasPlaylist(name);
}

ListResult Engine::PlaylistListing(std::string_view name) const {
  return catalog_.PlaylistListing(name);
}

// Each change goes to catalog_ first and then PublishLibrary runs, so the request threads'
// snapshot and the pages show it before the caller gets the result.
std::string Engine::CreatePlaylist(const std::vector<std::string>& selected) {
  std::string name = catalog_.CreatePlaylist(selected);
  PublishLibrary();
  return name;
}

void Engine::AddToPlaylist(std::string_view name, const std::vector<std::string>& selected) {
  catalog_.AddToPlaylist(name, selected);
  PublishLibrary();
}

void Engine::RemoveFromPlaylist(std::string_view name, const std::vector<std::string>& items) {
  catalog_.RemoveFromPlaylist(name, items);
  PublishLibrary();
}

// PublishLibrary runs even when nothing was deleted or a rename was refused.
bool Engine::DeletePlaylist(std::string_view name) {
  const bool deleted = catalog_.DeletePlaylist(name);
  PublishLibrary();
  return deleted;
}

RenameOutcome Engine::RenamePlaylist(std::string_view oldName, std::string_view newName) {
  const RenameOutcome outcome = catalog_.RenamePlaylist(oldName, newName);
  PublishLibrary();
  return outcome;
}

// The optional from catalog_ is returned unchanged after publishing.
std::optional<std::string> Engine::DropOnTree(DropNode node, std::string_view nodeText,
                                              const std::vector<std::string>& selected) {
  auto created = catalog_.DropOnTree(node, nodeText, selected);
  PublishLibrary();
  return created;
}

// Account calls forward to catalog_ without PublishLibrary.
std::vector<std::string> Engine::UserNames() const {
  return catalog_.UserNames();
}

std::optional<std::string> Engine::AddUser(std::string_view name, std::string_view password) {
  return catalog_.AddUser(name, password);
}

void Engine::RemoveUsers(const std::vector<std::string>& names) {
  catalog_.RemoveUsers(names);
}

}  // namespace vidoria
