// Joining the sorted name list against the library.
//
// Pages and list files list, for each entry of the sorted name list in order, every library entry
// whose file name equals that name exactly (letter case significant), in library order. Walking
// the library once per name costs n * m; here the entries are sorted by name once, and each name
// finds its entries (by their rows, the places in the library) by binary search, for the same
// sequence.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "library/catalog.h"

namespace vidoria {

// The library's rows ordered by file name. Keeps views of the names: valid while the library
// lives and is not changed. Cost O(n log n) to build, O(log n) per lookup.
class RowsByName {
 public:
  explicit RowsByName(const LibraryEntries& library);

  // The rows whose file name equals `name` exactly, in library order.
  std::span<const int> Rows(std::string_view name) const;

 private:
  struct Key {
    uint64_t head;          // the text's first eight bytes, for quick comparisons
    std::string_view text;  // the file name
    int row;
  };
  std::vector<Key> keys_;  // every row, sorted by (name as bytes, row)
  std::vector<int> rows_;  // the rows of keys_ in the same order, for the spans Rows returns
};

// Sorts names into the order of the sorted name list (library/list_order.h: ASCII letters
// without case, ties by bytes, other bytes by value). Equal names are all kept.
void SortNames(std::vector<std::string_view>& names);

// For each name of `sortedNames` in order, the rows named exactly so, in table order. Names that
// occur several times yield their rows each time (two rows sharing a name, both in the list,
// give four entries).
std::vector<int> JoinNames(const std::vector<std::string_view>& sortedNames,
                           const RowsByName& rows);

}  // namespace vidoria
