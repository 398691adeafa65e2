// The catalog: what the user keeps (library entries, playlists, accounts), as typed values.
//
// Records keep the order in which they were made, and a collection is never empty: a library, a
// playlist list or an account list without records holds one empty record, as its stored file
// holds one empty row (library/catalog_files.h). Values: copies are independent, so the engine
// publishes a copy for request threads while the main thread goes on changing its own.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace vidoria {

// One media file the library knows.
struct LibraryEntry {
  std::string cls;       // "MOVIE" or "TV"; empty marks an unused entry
  std::string path;      // full path as the scan found it; the key when adding
  std::string name;      // file name without folder; the key everywhere else; may repeat
  std::string duration;  // SecondsToTime text of the length
  // Cells a wider stored row held after these, kept so that saving loses nothing it read.
  std::vector<std::string> more;

  bool operator==(const LibraryEntry&) const = default;
};
using LibraryEntries = std::vector<LibraryEntry>;

// One playlist: its name and its item slots, each a library file name or empty; gaps between used
// slots are allowed and stay where they are.
struct Playlist {
  std::string name;                // how the window's tree and the web site find the playlist
  std::vector<std::string> items;  // the item slots

  // The first slot holding `item`, or items.size().
  size_t Find(const std::string& item) const;
  // No name and no item: a row the next new playlist may take.
  bool Blank() const;
  bool operator==(const Playlist&) const = default;
};

// The playlists, in row order. Every playlist has the same number of slots, which starts at
// kFreshSlots and grows by one whenever a playlist needs a slot and has none free, never
// shrinking: the stored file is one grid.
class Playlists {
 public:
  static constexpr size_t kFreshSlots = 2;

  Playlists() : Playlists(kFreshSlots) {}
  // One empty playlist with `slotCount` slots.
  explicit Playlists(size_t slotCount);

  size_t Count() const { return rows_.size(); }
  size_t SlotCount() const { return slotCount_; }
  const Playlist& operator[](size_t row) const { return rows_[row]; }
  // A playlist to change; its slots keep their count (AddSlot changes it for every row).
  Playlist& Row(size_t row) { return rows_[row]; }
  const std::vector<Playlist>& Rows() const { return rows_; }

  // An empty playlist at the bottom.
  void AddRow();
  // One more empty slot for every playlist; returns its index.
  size_t AddSlot();
  // As the program's lists delete: the only playlist is emptied rather than removed; otherwise
  // the playlists below move up by one. Outside the count: ignored.
  void Delete(size_t row);

  bool operator==(const Playlists&) const = default;

 private:
  size_t slotCount_;
  std::vector<Playlist> rows_;  // never empty; every row has slotCount_ slots
};

// One web account (nothing authenticates against it; see playlists/user_accounts.h).
struct Account {
  std::string name;               // as typed; duplicates and empty names allowed
  std::string password;           // enciphered with EncodeText(kCypherKey, ...)
  std::vector<std::string> more;  // as LibraryEntry::more

  bool operator==(const Account&) const = default;
};
using Accounts = std::vector<Account>;

// Deletes one record as the program's lists do: the only record is emptied rather than removed;
// otherwise the records below move up by one. Outside the count: ignored.
template <typename Record>
void DeleteRecord(std::vector<Record>& records, size_t at) {
  if (at >= records.size()) return;
  if (records.size() == 1) {
    records.front() = Record{};
  } else {
    records.erase(records.begin() + static_cast<std::ptrdiff_t>(at));
  }
}

// The folders the scan watches, in the order they were added (a folder added twice is there
// twice, and removing it removes both); Sorted() is the order the window shows them in and the
// folders file stores them in.
class WatchedFolders {
 public:
  WatchedFolders() = default;
  explicit WatchedFolders(std::vector<std::string> folders) : folders_(std::move(folders)) {}

  void Add(std::string folder) { folders_.push_back(std::move(folder)); }
  // Every entry equal to `folder`.
  void Remove(const std::string& folder);
  bool Holds(const std::string& folder) const;
  const std::vector<std::string>& InOrderAdded() const { return folders_; }
  std::vector<std::string> Sorted() const;

  bool operator==(const WatchedFolders&) const = default;

 private:
  std::vector<std::string> folders_;
};

// Everything the user keeps, owned by the engine (main thread).
struct Catalog {
  LibraryEntries library{1};
  Playlists playlists;
  Accounts accounts{1};
  WatchedFolders folders;
};

}  // namespace vidoria
