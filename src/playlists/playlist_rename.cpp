#include "playlists/playlist_rename.h"

#include <algorithm>
#include <array>

#include "playlists/playlist_names.h"

namespace vidoria {
namespace {

// One list for both checks: a name that may be given may also be taken away again. (Refusing to
// rename a playlist called "Users" while allowing it as a new name would strand that playlist:
// its node opens the accounts panel, so it could be neither viewed, renamed nor deleted.)
constexpr std::array<std::string_view, 9> kReserved = {"LIBRARY",  "Music",     "Movies",
                                                       "TV Shows", "Advanced",  "CONVERSION",
                                                       "List",     "PLAYLISTS", "STREAMING"};

}  // namespace

bool ReservedPlaylistName(std::string_view name) {
  return std::find(kReserved.begin(), kReserved.end(), name) != kReserved.end();
}

RenameOutcome RenamePlaylist(Playlists& playlists, std::string_view oldName,
                             std::string_view newName, Regeneration& due) {
  if (!RenamablePlaylist(oldName)) return RenameOutcome::kNotRenamable;
  if (ReservedPlaylistName(newName)) return RenameOutcome::kReserved;
  if (newName.empty()) return RenameOutcome::kEmpty;
  if (newName.find_first_of("\r\n") != std::string_view::npos) return RenameOutcome::kLineBreak;
  // Two playlists of one name answer to one node: deleting either would delete both.
  for (const Playlist& p : playlists.Rows()) {
    if (p.name == newName && p.name != oldName) return RenameOutcome::kTaken;
  }
  for (size_t row = 0; row < playlists.Count(); ++row) {
    if (playlists[row].name == oldName) playlists.Row(row).name = newName;
  }
  due.GeneratePlayLists();
  return RenameOutcome::kRenamed;
}

}  // namespace vidoria
