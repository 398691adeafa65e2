// Test helpers: hooks that record what they were asked to generate (and the catalog helpers).
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "library/catalog_for_tests.h"
#include "playlists/regeneration.h"

namespace vidoria {

// Records the calls as "page <row>", "playlists", "view" and "library".
class RegenerationRecorder {
 public:
  PlaylistRegeneration Hooks() {
    return {
        .playlist = [this](int row) { calls.push_back("page " + std::to_string(row)); },
        .playlistsPage = [this] { calls.push_back("playlists"); },
        .currentView = [this] { calls.push_back("view"); },
        .libraryList = [this] { calls.push_back("library"); },
    };
  }
  std::vector<std::string> calls;
};

}  // namespace vidoria
