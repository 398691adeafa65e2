#include "playlists/playlist_delete.h"

#include "playlists/playlist_names.h"

namespace vidoria {

std::vector<size_t> DeletePlaylist(Playlists& playlists, std::string_view name, Regeneration& due) {
  std::vector<size_t> deleted;
  // Bottom up, so that removing a row never moves an unvisited one into the visited part.
  for (size_t row = playlists.Count(); row-- > 0;) {
    if (playlists[row].name != name) continue;
    deleted.push_back(row);
    if (row == 0) {
      playlists.Row(0) = Playlist{{}, std::vector<std::string>(playlists.SlotCount())};
    } else {
      playlists.Delete(row);
    }
  }
  if (!deleted.empty()) due.GeneratePlayLists();
  return deleted;
}

}  // namespace vidoria
