/*
 * Carries out the library operations on a vector of LibraryEntry values: formatting durations,
 * adding scanned files, listing and searching file names, and removing entries together with the
 * playlist slots that hold them. Adding reuses the last entry when its path is empty, so the one
 * empty entry of an empty library is filled by the first scan. Both list functions finish through
 * WithStatus, which pairs the names with their count line.
 */
#include "library/library_entries.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "platform/file_names.h"
#include "text/case_fold.h"
#include "text/utf8.h"

namespace vidoria {
namespace {

// The status is built from the item count, e.g. three names give "3 items".
ListResult WithStatus(std::vector<std::string> items) {
  ListResult result{std::move(items), {}};
  result.status = ItemCountStatus(result.items.size());
  return result;
}

}  // namespace

std::string SecondsToTime(double seconds) {
  // Beyond 2^53 a double holds whole numbers only; capping there keeps the conversion defined.
  constexpr double kLargest = 9007199254740992.0;
  if (!(seconds > 0)) seconds = 0;  // also NaN
  if (seconds > kLargest) seconds = kLargest;
  double whole = std::floor(seconds);
  const double fraction = seconds - whole;
  // A fraction of exactly 0.5 rounds up only when the whole part is odd: 1.5 gives 2, 2.5 gives 2,
  // and 2.5000001 gives 3.
  if (fraction > 0.5 || (fraction == 0.5 && std::fmod(whole, 2) != 0)) whole += 1;
  const int64_t s = static_cast<int64_t>(whole);
  char text[48];
  // "%1.1lld" leaves hours at their natural width, while minutes and seconds get two digits: 3700
  // splits into 1, 1 and 40, giving "1:01:40".
  std::snprintf(text, sizeof text, "%1.1lld:%2.2lld:%2.2lld", static_cast<long long>(s / 3600),
                static_cast<long long>(s % 3600 / 60), static_cast<long long>(s % 60));
  return text;
}

void AddToLibrary(LibraryEntries& library, std::string_view cls, std::string_view fullPath,
                  int count, int position, StatusBoard& status) {
  for (const LibraryEntry& entry : library) {
    // Every entry's path is compared, so each call costs the library's size; AddNewToLibrary
    // leaves this search out.
    if (entry.path == fullPath) return;
  }
  AddNewToLibrary(library, cls, fullPath, count, position, status);
}

void AddNewToLibrary(LibraryEntries& library, std::string_view cls, std::string_view fullPath,
                     int count, int position, StatusBoard& status) {
  std::string name = FileNameOf(fullPath);
  status.Show(name + " (" + std::to_string(position) + " of " + std::to_string(count) + ")");

  // A new entry is added only when the last one already has a path; a class without a path still
  // counts as unused.
  if (library.empty() || !library.back().path.empty()) library.emplace_back();
  LibraryEntry& entry = library.back();
  entry.cls = cls;
  entry.path = fullPath;
  entry.name = std::move(name);
  // Formatted once, on the first call, and reused by every later entry.
  static const std::string kNominal = SecondsToTime(kNominalSeconds);
  entry.duration = kNominal;
}

ListResult LibraryList(const LibraryEntries& library, std::string_view libraryFilter) {
  std::vector<std::string> items;
  for (const LibraryEntry& entry : library) {
    // "_" selects any entry with a class. Any other filter needs an exact, case-sensitive match,
    // so "movie" selects nothing and "" selects only unused entries.
    if (libraryFilter == "_" ? !entry.cls.empty() : entry.cls == libraryFilter) {
      items.push_back(entry.name);
    }
  }
  return WithStatus(std::move(items));
}

ListResult SearchLibrary(const LibraryEntries& library, std::string_view text) {
  // Characters, not bytes: a single "é" is one character, as the user typed one.
  const bool everything = Utf8CharacterCount(text) < 2;
  const std::string wanted = FoldCase(text);
  std::vector<std::string> items;
  for (const LibraryEntry& entry : library) {
    // The leading space lets a search text that starts with a space match a name from its first
    // character.
    if (everything || (" " + FoldCase(entry.name)).find(wanted) != std::string::npos) {
      items.push_back(entry.name);
    }
  }
  return WithStatus(std::move(items));
}

std::string ItemCountStatus(size_t count) {
  return std::to_string(count) + (count == 1 ? " item" : " items");
}

void RemoveFromLibrary(LibraryEntries& library, Playlists& playlists,
                       const std::vector<std::string>& names) {
  for (auto name = names.rbegin(); name != names.rend(); ++name) {
    // Walks the indices downward, so deleting at i does not shift the indices still to visit;
    // every entry of the name goes, whatever its folder.
    for (size_t i = library.size(); i-- > 0;) {
      if (library[i].name == *name) DeleteRecord(library, i);
    }
    for (size_t row = 0; row < playlists.Count(); ++row) {
      for (std::string& slot : playlists.Row(row).items) {
        // Slots are emptied, not removed, so the other items keep their positions.
        if (slot == *name) slot.clear();
      }
    }
  }
}

}  // namespace vidoria
