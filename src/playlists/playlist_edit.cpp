#include "playlists/playlist_edit.h"

#include <algorithm>
#include <set>

#include "library/line_breaks.h"
#include "playlists/playlist_names.h"

namespace vidoria {
namespace {

size_t FreeSlot(Playlists& playlists, size_t row) {
  const auto& slots = playlists[row].items;
  for (size_t slot = 0; slot < slots.size(); ++slot) {
    if (slots[slot].empty()) return slot;
  }
  return playlists.AddSlot();
}

void EmptySlots(Playlist& playlist, const std::set<std::string>& items) {
  for (std::string& slot : playlist.items) {
    if (items.contains(slot)) slot.clear();
  }
}

void RegenerateAfterRemoval(const Playlists& playlists, Regeneration& due) {
  due.GeneratePlayLists();
  for (size_t row = 0; row < playlists.Count(); ++row) due.GeneratePlayList(row);
  due.RebuildLibraryList();
}

}  // namespace

std::string CreatePlaylist(Playlists& playlists, const std::vector<std::string>& selected,
                           Regeneration& due) {
  std::string name = UniquePlaylistName(playlists);
  // Only a row without name and items is free: a row someone renamed to nothing may still hold a
  // playlist, and the new one must not take over its entries.
  if (!playlists[playlists.Count() - 1].Blank()) playlists.AddRow();
  const size_t row = playlists.Count() - 1;
  playlists.Row(row).name = name;
  UpdatePlaylist(playlists, name, selected, due);
  due.GeneratePlayList(row);
  return name;
}

void UpdatePlaylist(Playlists& playlists, std::string_view name,
                    const std::vector<std::string>& selected, Regeneration& due) {
  const size_t row = PlaylistRow(playlists, name);
  for (const std::string& item : selected) {
    // An empty text names no file; storing it would only add slots. A text with a line
    // break names none either (the library cannot hold such a name), and the playlist file could
    // not store the row: the whole playlist would be left out of it.
    if (item.empty() || HasLineBreak(item)) continue;
    if (playlists[row].Find(item) < playlists.SlotCount()) continue;
    const size_t slot = FreeSlot(playlists, row);
    playlists.Row(row).items[slot] = item;
    due.GeneratePlayList(row);
  }
}

void RemoveFromPlaylist(Playlists& playlists, std::string_view name,
                        const std::vector<std::string>& items, Regeneration& due) {
  const std::set<std::string> gone(items.begin(), items.end());
  for (size_t row = 0; row < playlists.Count(); ++row) {
    if (playlists[row].name == name) EmptySlots(playlists.Row(row), gone);
  }
  RegenerateAfterRemoval(playlists, due);
}

void RemoveFromEveryPlaylist(Playlists& playlists, const std::vector<std::string>& items,
                             Regeneration& due) {
  const std::set<std::string> gone(items.begin(), items.end());
  for (size_t row = 0; row < playlists.Count(); ++row) EmptySlots(playlists.Row(row), gone);
  RegenerateAfterRemoval(playlists, due);
}

}  // namespace vidoria
