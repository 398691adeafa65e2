// Test helper: a disk that fails where a test says, put in place of the system's for a scope, so
// that tests can see what the program does with a folder it cannot list or a file that gives an
// I/O error, even when they run as root, whom permission bits do not stop.
//
//   FailingDisk disk({{.path = folder, .error = EACCES, .fault = Fault::kLocked}});
//   ScopedFileSystem failing(disk);
//
// Only what goes through platform/fs_seam.h fails: questions about paths and opening them for
// reading. Writes, renames and calls on a descriptor already open still reach the real disk.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/fs_seam.h"

namespace vidoria {

// How a failing path fails.
enum class Fault {
  // Every call on the path and under it fails: a disk that stopped answering, or a folder above
  // that cannot be searched.
  kGone,
  // As without any permission bits: the path itself still shows to stat and lstat, but opening
  // it and access checks fail, and so does every call on a path under it.
  kLocked,
};

class FailingDisk final : public FileSystem {
 public:
  struct Failure {
    std::string path;  // this path and every path under it; absolute, as the program asks
    int error = 0;     // what the calls answer: ENOENT, EACCES, EIO...
    Fault fault = Fault::kGone;
  };

  explicit FailingDisk(std::vector<Failure> failures) : failures_(std::move(failures)) {}

  int Stat(const std::string& path, bool follow, struct stat& info) const override {
    if (const int error = ErrorFor(path, true)) return error;
    return SystemFileSystem().Stat(path, follow, info);
  }
  int Access(const std::string& path, int mode, int flags) const override {
    if (const int error = ErrorFor(path, false)) return error;
    return SystemFileSystem().Access(path, mode, flags);
  }
  int Open(const std::string& path, int flags) const override {
    if (const int error = ErrorFor(path, false)) return -error;
    return SystemFileSystem().Open(path, flags);
  }

 private:
  // The first failure that covers `path`; a locked path itself still answers a stat.
  int ErrorFor(std::string_view path, bool stat) const {
    for (const Failure& failure : failures_) {
      std::string_view root = failure.path;
      while (root.size() > 1 && root.ends_with('/')) root.remove_suffix(1);
      if (!path.starts_with(root)) continue;
      std::string_view rest = path.substr(root.size());
      if (!rest.empty() && rest.front() != '/' && !root.ends_with('/')) continue;  // "/a/bc"
      while (rest.starts_with('/')) rest.remove_prefix(1);
      if (rest.empty() && stat && failure.fault == Fault::kLocked) continue;
      return failure.error;
    }
    return 0;
  }

  const std::vector<Failure> failures_;  // never changed, so any thread may read them
};

// Puts a file system in place for its own life, then puts back the one before.
class ScopedFileSystem {
 public:
  explicit ScopedFileSystem(const FileSystem& fileSystem)
      : replaced_(ReplaceFileSystem(&fileSystem)) {}
  ~ScopedFileSystem() { ReplaceFileSystem(replaced_); }
  ScopedFileSystem(const ScopedFileSystem&) = delete;
  ScopedFileSystem& operator=(const ScopedFileSystem&) = delete;

 private:
  const FileSystem* replaced_;
};

}  // namespace vidoria
