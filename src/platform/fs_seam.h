// The seam under platform/fs.h: what fs.h asks about a path goes through the process's current
// FileSystem, which is the system itself unless a test has put another in its place
// (platform/fs_for_tests.h) to make a disk fail. Only questions and opening for reading pass
// here; writes, renames and folder creation go straight to the system.
#pragma once

#include <sys/stat.h>

#include <string>

namespace vidoria {

// The system calls behind fs.h that take a path, answering as the system does. Implementations
// are thread-safe: request threads, the scan's walk and the main thread all ask, often.
class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // stat(2), or lstat(2) when !follow: 0, or the errno value.
  virtual int Stat(const std::string& path, bool follow, struct stat& info) const = 0;
  // faccessat(2) from the working folder: 0, or the errno value.
  virtual int Access(const std::string& path, int mode, int flags) const = 0;
  // open(2) without O_CREAT: the descriptor, or minus the errno value.
  virtual int Open(const std::string& path, int flags) const = 0;
};

// The system's own.
const FileSystem& SystemFileSystem();

// The one fs.h asks now: one atomic load, no lock.
const FileSystem& CurrentFileSystem();

// Puts `fileSystem` in place (null: the system's) and returns the one it replaced, null for the
// system's. For ScopedFileSystem: the one put in place must outlive every call that may still
// be asking it, so a test stops its servers and walks before taking it away.
const FileSystem* ReplaceFileSystem(const FileSystem* fileSystem);

}  // namespace vidoria
