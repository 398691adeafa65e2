/*
 * Empties playlist slots whose text, case-folded, is no library entry's case-folded file name.
 */
#include "playlists/playlist_prune.h"

#include <set>
#include <string>

#include "library/library_entries.h"
#include "playlists/playlist_names.h"
#include "text/case_fold.h"

namespace vidoria {

// Folding both sides once into a set makes each slot a single lookup; empty slots are skipped.
void PrunePlaylists(Playlists& playlists, const LibraryEntries& library) {
  std::set<std::string> known;
  for (const LibraryEntry& entry : library) known.insert(FoldCase(entry.name));
  for (size_t row = 0; row < playlists.Count(); ++row) {
    for (std::string& slot : playlists.Row(row).items) {
      if (!slot.empty() && !known.contains(FoldCase(slot))) slot.clear();
    }
  }
}

}  // namespace vidoria
