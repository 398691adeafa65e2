#include "site/file_exists.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "platform/fs.h"

namespace vidoria {

// A file that cannot be examined is shown as missing: its page could not serve it either.
bool ExistingFile(const std::string& path) {
  const OsResult<PathFacts> facts = Stat(path);
  return facts && facts->kind != PathKind::kNone && facts->kind != PathKind::kFolder;
}

namespace {

// What a folder's entry says about stat(2) on its path.
enum class Entry : unsigned char { kFile, kFolder, kAsk };

Entry EntryOf(std::optional<PathKind> kind) {
  if (!kind || *kind == PathKind::kLink) return Entry::kAsk;  // unsaid, or stat follows it
  // Regular files, pipes, sockets and devices all are "not a folder".
  return *kind == PathKind::kFolder ? Entry::kFolder : Entry::kFile;
}

}  // namespace

struct ExistingFiles::Folder {
  int64_t asked = 0;
  int64_t listAt = 0;    // the row count at which the folder is read; 0: not weighed yet
  bool read = false;     // a listing was tried
  bool listing = false;  // it succeeded: `names` says what the folder held then
  std::string text;      // the names, back to back; `names` views into it
  std::unordered_map<std::string_view, Entry> names;

  // Reads the folder. A folder that can be listed but not searched (read permission without
  // execute) gives names whose stat fails, so it is asked row by row like one that cannot be
  // listed; so is one whose listing fails, as stat answers its rows all the same.
  void Read(const std::string& path) {
    read = true;
    if (!CanSearchFolder(path)) return;
    std::vector<std::pair<size_t, size_t>> spans;
    std::vector<Entry> entries;
    const OsStatus listed =
        ForEachEntry(path, [&](std::string_view name, std::optional<PathKind> kind) {
          spans.emplace_back(text.size(), name.size());
          entries.push_back(EntryOf(kind));
          text += name;
        });
    if (!listed) {
      text.clear();
      return;
    }
    names.reserve(spans.size());
    for (size_t i = 0; i < spans.size(); ++i) {
      names.emplace(std::string_view(text).substr(spans[i].first, spans[i].second), entries[i]);
    }
    listing = true;
  }
};

ExistingFiles::ExistingFiles() = default;
ExistingFiles::~ExistingFiles() = default;

ExistingFiles::Folder& ExistingFiles::FolderOf(std::string_view folder) {
  if (lastFolder_ != nullptr && folder == lastFolderName_) return *lastFolder_;
  auto it = folders_.find(folder);
  if (it == folders_.end()) {
    it = folders_.emplace(std::string(folder), std::make_unique<Folder>()).first;
  }
  lastFolderName_ = folder;
  lastFolder_ = it->second.get();
  return *lastFolder_;
}

bool ExistingFiles::operator()(const std::string& path) {
  const size_t slash = path.rfind('/');
  // stat(2) would see the path only up to a NUL byte, a listing's names never hold one.
  if (slash == std::string::npos || path.find('\0') != std::string::npos) {
    return ExistingFile(path);
  }
  const std::string_view name = std::string_view(path).substr(slash + 1);
  if (name.empty() || name == "." || name == "..") return ExistingFile(path);
  // "/name" lives in the root folder, "/".
  const std::string_view folderName = std::string_view(path).substr(0, slash == 0 ? 1 : slash);
  Folder& folder = FolderOf(folderName);
  if (!folder.read && ++folder.asked > kStatsBeforeListing) {
    if (folder.listAt == 0) {
      const OsResult<PathFacts> facts = Stat(std::string(folderName));
      if (facts && facts->kind == PathKind::kFolder) {
        folder.listAt = std::max<int64_t>(folder.asked, facts->size / kFolderBytesPerStat);
      } else {
        folder.read = true;  // nothing to list: every row is stat'ed
      }
    }
    if (!folder.read && folder.asked >= folder.listAt) {
      folder.Read(std::string(folderName));
      if (folder.listing) ++listed_;
    }
  }
  if (!folder.listing) return ExistingFile(path);
  const auto it = folder.names.find(name);
  if (it == folder.names.end() || it->second == Entry::kAsk) return ExistingFile(path);
  return it->second == Entry::kFile;
}

}  // namespace vidoria
