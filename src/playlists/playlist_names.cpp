#include "playlists/playlist_names.h"

#include <set>

#include "text/case_fold.h"

namespace vidoria {

std::string UniquePlaylistName(const Playlists& playlists) {
  std::set<std::string> taken;
  for (const Playlist& p : playlists.Rows()) taken.insert(FoldCase(p.name));
  // No upper bound: a name that is already taken would make two playlists answer to one node,
  // and deleting either would delete both.
  for (long long n = 1;; ++n) {
    std::string name = "Playlist " + std::to_string(n);
    if (!taken.contains(FoldCase(name))) return name;
  }
}

size_t PlaylistRow(const Playlists& playlists, std::string_view name) {
  for (size_t row = playlists.Count() - 1; row > 0; --row) {
    if (playlists[row].name == name) return row;
  }
  return 0;
}

}  // namespace vidoria
