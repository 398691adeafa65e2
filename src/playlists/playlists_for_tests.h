// Test helpers: what operations left due, as text (and the catalog helpers).
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "library/catalog_for_tests.h"
#include "playlists/regeneration.h"

namespace vidoria {

// What operations left due, read back as "page <row>", "playlists", "view" and "library".
class RegenerationRecorder {
 public:
  Regeneration& Hooks() { return due_; }
  std::vector<std::string> Calls() const {
    std::vector<std::string> calls;
    for (const Regeneration::Step& step : due_.Steps()) {
      switch (step.kind) {
        case Regeneration::Kind::kPlaylist:
          calls.push_back("page " + std::to_string(step.row));
          break;
        case Regeneration::Kind::kPlaylistsPage:
          calls.push_back("playlists");
          break;
        case Regeneration::Kind::kView:
          calls.push_back("view");
          break;
        case Regeneration::Kind::kLibraryList:
          calls.push_back("library");
          break;
      }
    }
    return calls;
  }
  void Clear() { due_ = {}; }

 private:
  Regeneration due_;
};

}  // namespace vidoria
