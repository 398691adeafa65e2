/*
 * Caches each file's media facts by path, and keeps them only while the file's size and
 * modification time match those stored with them. Read returns a current entry under the lock.
 * Otherwise it reads the facts without holding the lock and stores them with the size and time it
 * saw. Known only looks entries up.
 */
#include "web/media_facts_cache.h"

#include "platform/fs.h"

namespace vidoria {

namespace {

// The file's size and time; false when there is no such file. One that cannot be examined has
// no facts worth keeping either.
bool SizeAndTime(const std::string& path, off_t& size, timespec& modified) {
  const OsResult<PathFacts> facts = Stat(path);
  // A failed Stat and a path of kind none both count as no file.
  if (!facts || facts->kind == PathKind::kNone) return false;
  size = static_cast<off_t>(facts->size);
  modified = facts->modified;
  return true;
}

}  // namespace

bool MediaFactsCache::Current(const Entry& entry, const std::string& path, Entry* now) {
  Entry seen;
  if (!SizeAndTime(path, seen.size, seen.modified)) return false;
  if (now) *now = seen;
  return entry.size == seen.size && entry.modified.tv_sec == seen.modified.tv_sec &&
         entry.modified.tv_nsec == seen.modified.tv_nsec;
}

MediaFactsCache::Facts MediaFactsCache::Read(const std::string& path) {
  Entry now;
  {
    std::lock_guard guard(lock_);
    const auto at = entries_.find(path);
    if (at != entries_.end() && Current(at->second, path, &now)) return at->second.facts;
  }
  // The file is examined here only when Current left no size in now, which shows as a size below
  // zero. If it cannot be examined now, nothing is stored.
  if (now.size < 0 && !SizeAndTime(path, now.size, now.modified)) return nullptr;
  if (auto facts = mp4::ReadMediaFacts(path)) {
    now.facts = std::make_shared<const mp4::MediaFacts>(*facts);
  }
  std::lock_guard guard(lock_);
  // Reaching kMaxFiles drops the whole map rather than one entry. A file whose facts could not be
  // read is stored too, with null facts, so it is not parsed again while unchanged.
  if (entries_.size() >= kMaxFiles) entries_.clear();
  entries_[path] = now;
  return now.facts;
}

MediaFactsCache::Facts MediaFactsCache::Known(const std::string& path) const {
  std::lock_guard guard(lock_);
  const auto at = entries_.find(path);
  if (at == entries_.end() || !Current(at->second, path, nullptr)) return nullptr;
  return at->second.facts;
}

}  // namespace vidoria
