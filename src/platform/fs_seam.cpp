/*
 * Holds the process-wide pointer to the FileSystem that fs.h asks. It points at the system-call
 * implementation unless a test swaps in its own, and the swap is atomic. SystemCalls maps stat,
 * lstat, faccessat and open onto the seam's convention: 0 or errno for questions, and the
 * descriptor or minus errno for open.
 */
#include "platform/fs_seam.h"

#include <fcntl.h>

#include <atomic>
#include <cerrno>

namespace vidoria {
namespace {

class SystemCalls final : public FileSystem {
 public:
  int Stat(const std::string& path, bool follow, struct stat& info) const override {
    const int result = follow ? ::stat(path.c_str(), &info) : ::lstat(path.c_str(), &info);
    return result == 0 ? 0 : errno;
  }
  int Access(const std::string& path, int mode, int flags) const override {
    return ::faccessat(AT_FDCWD, path.c_str(), mode, flags) == 0 ? 0 : errno;
  }
  int Open(const std::string& path, int flags) const override {
    const int fd = ::open(path.c_str(), flags);
    return fd >= 0 ? fd : -errno;
  }
};

// Constant-initialized, so that nothing asks before they are there.
constinit const SystemCalls kSystem;
// The pointer starts at kSystem and a null replacement is turned back into kSystem, so
// CurrentFileSystem never dereferences null.
constinit std::atomic<const FileSystem*> current{&kSystem};

}  // namespace

const FileSystem& SystemFileSystem() {
  return kSystem;
}

const FileSystem& CurrentFileSystem() {
  // The acquire load pairs with the exchange's store, so a thread sees the replacing FileSystem
  // fully built.
  return *current.load(std::memory_order_acquire);
}

const FileSystem* ReplaceFileSystem(const FileSystem* fileSystem) {
  const FileSystem* replaced = current.exchange(fileSystem ? fileSystem : &kSystem);
  // The system's own comes back as null, so passing the result back to ReplaceFileSystem restores
  // the system's.
  return replaced == &kSystem ? nullptr : replaced;
}

}  // namespace vidoria
