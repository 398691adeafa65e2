// What request threads may read of the catalog and the playlists' generated texts: an immutable
// copy.
#pragma once

#include <memory>
#include <mutex>

#include "library/catalog.h"
#include "site/playlist_pages.h"

namespace vidoria {

// The library and the playlists as they were when the main thread last changed them, with the
// playlists' pages and list files of that moment. Request threads take the current view and read
// it without any lock; the main thread publishes a new one after every change.
struct LibraryView {
  LibraryEntries library{1};
  Playlists playlists;
  PlaylistPages playlistTexts;  // row for row with `playlists` (fewer when never generated)
};

class LibraryViewHolder {
 public:
  LibraryViewHolder() : current_(std::make_shared<const LibraryView>()) {}
  void Publish(LibraryView view) {
    auto fresh = std::make_shared<const LibraryView>(std::move(view));
    std::lock_guard lock(mu_);
    current_ = std::move(fresh);
  }
  std::shared_ptr<const LibraryView> Current() const {
    std::lock_guard lock(mu_);
    return current_;
  }

 private:
  mutable std::mutex mu_;  // guards the pointer; the view itself never changes
  std::shared_ptr<const LibraryView> current_;
};

}  // namespace vidoria
