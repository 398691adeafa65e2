// Putting library entries into playlists and taking them out again.
//
// `selected` is always what the window's two lists have selected at that moment: the selected
// items of the library list in list order, then those of the playlist list in list order (only
// one of the two holds items at a time). Check marks do not count here. Main thread only.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "library/catalog.h"
#include "playlists/regeneration.h"

namespace vidoria {

// Creates a playlist named UniquePlaylistName, holding the selected entries, and returns its name
// for the window's new node under "PLAYLISTS". It takes the last row when that row is blank (no
// name, no items: a deleted "Favorites" that was the only row), else a new row at the bottom.
// Leaves due (in `due`, as every operation here): the new row's page.
std::string CreatePlaylist(Playlists& playlists, const std::vector<std::string>& selected,
                           Regeneration& due);

// Adds the selected entries to the playlist row PlaylistRow(name), each into the lowest empty
// slot; an entry the row already holds, an empty text and a text with a line break are skipped.
// With no empty slot left every playlist gets one slot more. Leaves that row's page due when an
// entry was added.
void UpdatePlaylist(Playlists& playlists, std::string_view name,
                    const std::vector<std::string>& selected, Regeneration& due);

// "Remove from playlist." with a playlist's node selected: every slot of every row with that name
// that holds one of `items` (the checked or selected items of the playlist list) is emptied. The
// slots stay where they are; later ones do not move up, and the next addition fills the gap.
// Leaves due: the playlists page, every row's page in row order, then the library list (which
// empties the window's lists, as the playlist view is filtered on nothing).
void RemoveFromPlaylist(Playlists& playlists, std::string_view name,
                        const std::vector<std::string>& items, Regeneration& due);

// The same with the node "PLAYLISTS" selected: the items leave every playlist.
void RemoveFromEveryPlaylist(Playlists& playlists, const std::vector<std::string>& items,
                             Regeneration& due);

}  // namespace vidoria
