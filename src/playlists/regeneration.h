// What a playlist operation leaves to be generated and shown, in the order it is due.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

namespace vidoria {

// The operations change the catalog only and record here what that calls for, at the points their
// contracts name; their caller (the engine) then generates the pages and tells the window, in
// this order. A step already due is not added twice: a playlist whose page several items changed
// is generated once, from its final state, which is all any reader could see of it.
class Regeneration {
 public:
  enum class Kind {
    kPlaylist,       // that row's page and list file (and the list of lists)
    kPlaylistsPage,  // the page listing the playlists
    kView,           // the click action for the tree's selected node
    kLibraryList,    // rebuild the desktop library list, store the library
  };
  struct Step {
    Kind kind;
    size_t row = 0;  // kPlaylist only
    bool operator==(const Step&) const = default;
  };

  void GeneratePlayList(size_t row) { Add({Kind::kPlaylist, row}); }
  void GeneratePlayLists() { Add({Kind::kPlaylistsPage}); }
  void RefreshView() { Add({Kind::kView}); }
  void RebuildLibraryList() { Add({Kind::kLibraryList}); }

  const std::vector<Step>& Steps() const { return steps_; }
  bool Empty() const { return steps_.empty(); }

 private:
  void Add(Step step) {
    if (std::find(steps_.begin(), steps_.end(), step) == steps_.end()) steps_.push_back(step);
  }
  std::vector<Step> steps_;
};

}  // namespace vidoria
