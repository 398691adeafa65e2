// "Remove selected playlist.": deleting a playlist by its node's name. Main thread only.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "library/catalog.h"
#include "playlists/regeneration.h"

namespace vidoria {

// Deletes every playlist named exactly `name`. Any row but row 0 is removed, the rows below moving
// up; row 0 ("Favorites" on a fresh installation) stays, with its name and slots emptied. Returns
// the rows deleted, bottom up, so that the caller deletes the generated texts of the same rows
// (every remaining playlist keeps its own list file; an emptied row 0 must not serve the deleted
// playlist's). When a row matched, the playlists page is left due and the window removes the
// node (once). Either way the window then selects "PLAYLISTS" and runs its click action.
std::vector<size_t> DeletePlaylist(Playlists& playlists, std::string_view name, Regeneration& due);

}  // namespace vidoria
