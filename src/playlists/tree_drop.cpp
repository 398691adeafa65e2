/*
 * Applies a drop on the navigation tree by creating or extending a playlist or by moving library
 * entries between the movie and TV classes, then records in the Regeneration what must be
 * generated.
 */
#include "playlists/tree_drop.h"

#include <set>

#include "library/library_entries.h"
#include "playlists/playlist_edit.h"

namespace vidoria {

void Reclassify(LibraryEntries& library, const std::vector<std::string>& items,
                std::string_view cls) {
  // The set folds duplicate names, and every entry with a matching file name is changed, so
  // same-named files in different folders all move together.
  const std::set<std::string> names(items.begin(), items.end());
  for (LibraryEntry& entry : library) {
    if (!entry.name.empty() && names.contains(entry.name)) entry.cls = cls;
  }
}

std::optional<std::string> DropOnTree(DropNode node, std::string_view nodeText,
                                      Playlists& playlists, LibraryEntries& library,
                                      const std::vector<std::string>& selected, Regeneration& due) {
  std::optional<std::string> created;
  switch (node) {
    case DropNode::kNone:
    case DropNode::kPlaylists:
      created = CreatePlaylist(playlists, selected, due);
      break;
    case DropNode::kPlaylist:
      UpdatePlaylist(playlists, nodeText, selected, due);
      break;
    case DropNode::kMovies:
    case DropNode::kTvShows:
      Reclassify(library, selected, node == DropNode::kMovies ? "MOVIE" : "TV");
      due.RefreshView();
      break;
    case DropNode::kOther:
      break;
  }
  due.GeneratePlayLists();
  return created;
}

}  // namespace vidoria
