/*
 * Turns the playlists' rows into the view's item list, keeping row order and duplicates, and
 * builds the count and selection status texts.
 */
#include "playlists/playlist_view.h"

#include <utility>
#include <vector>

#include "playlists/playlist_names.h"

namespace vidoria {

ListResult PlaylistViewItems(const Playlists& playlists, std::string_view name) {
  std::vector<std::string> items;
  for (const Playlist& p : playlists.Rows()) {
    // Exact, case-sensitive match; an empty name selects every row.
    if (!name.empty() && p.name != name) continue;
    for (const std::string& slot : p.items) {
      if (!slot.empty()) items.push_back(slot);
    }
  }
  ListResult result{std::move(items), {}};
  result.status = ItemCountStatus(result.items.size());
  return result;
}

std::string SelectedItemsStatus(size_t count) {
  return std::to_string(count) + " items selected";
}

}  // namespace vidoria
