// Finding playlists by name. Row 0 is "Favorites" on a fresh installation. The tree of the window
// shows one node per playlist, titled with the name; names are how the window and the web site
// find a playlist. Main thread only.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "library/catalog.h"

namespace vidoria {

inline constexpr std::string_view kFavorites = "Favorites";

// "Playlist <N>" for the smallest N from 1 whose name no playlist has, ignoring letter case (so
// one named "playlist 3" takes 3 as well).
std::string UniquePlaylistName(const Playlists& playlists);

// The row a playlist name stands for when items are added: the last row with exactly that name,
// row 0 when there is none.
size_t PlaylistRow(const Playlists& playlists, std::string_view name);

}  // namespace vidoria
