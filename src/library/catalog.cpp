/*
 * Implements the playlist and watched-folder operations; Playlists keeps its grid rectangular by
 * sizing each new row to slotCount_ and adding a slot to every row at once, and Delete keeps rows_
 * from emptying.
 */
#include "library/catalog.h"

#include <algorithm>

#include "library/list_order.h"

namespace vidoria {

size_t Playlist::Find(const std::string& item) const {
  // A miss gives items.end() minus begin, which is items.size().
  return static_cast<size_t>(std::find(items.begin(), items.end(), item) - items.begin());
}

bool Playlist::Blank() const {
  return name.empty() &&
         std::all_of(items.begin(), items.end(), [](const std::string& s) { return s.empty(); });
}

void WatchedFolders::Remove(const std::string& folder) {
  std::erase(folders_, folder);
}

bool WatchedFolders::Holds(const std::string& folder) const {
  return std::find(folders_.begin(), folders_.end(), folder) != folders_.end();
}

std::vector<std::string> WatchedFolders::Sorted() const {
  std::vector<std::string> sorted = folders_;
  SortLikeList(sorted);
  return sorted;
}

Playlists::Playlists(size_t slotCount)
    : slotCount_(slotCount), rows_(1, Playlist{{}, std::vector<std::string>(slotCount)}) {}

void Playlists::AddRow() {
  rows_.push_back(Playlist{{}, std::vector<std::string>(slotCount_)});
}

size_t Playlists::AddSlot() {
  for (Playlist& row : rows_) row.items.emplace_back();
  // Returns the old count, the new slot's index: with 2 slots, index 2 is added and the count
  // becomes 3.
  return slotCount_++;
}

void Playlists::Delete(size_t row) {
  if (row >= rows_.size()) return;
  if (rows_.size() == 1) {
    rows_.front() = Playlist{{}, std::vector<std::string>(slotCount_)};
  } else {
    rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(row));
  }
}

}  // namespace vidoria
