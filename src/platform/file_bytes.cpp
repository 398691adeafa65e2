/*
 * Reads a whole file into a string, writes a whole buffer to a descriptor, and renames a file
 * aside under the first free ".bad" name. Only the open for reading goes through the current
 * FileSystem, so a test disk can fail it; reads, writes and renames call the system directly.
 * Calls interrupted by a signal (EINTR) are retried.
 */
#include "platform/file_bytes.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/fs_seam.h"
#include "platform/unique_fd.h"

namespace vidoria {

OsResult<std::string> ReadFileBytes(const std::string& path) {
  const int opened = CurrentFileSystem().Open(path, O_RDONLY | O_CLOEXEC);
  // Open returns minus the errno value, so negating it gives the positive code.
  if (opened < 0) return OsError{"cannot be opened", -opened};
  UniqueFd fd(opened);
  std::string bytes;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd.Get(), buffer, sizeof buffer);
    // A read of 0 bytes is end of file; an empty file gives an empty string.
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      return OsError{"", errno};
    }
    bytes.append(buffer, static_cast<size_t>(n));
  }
  return bytes;
}

OsStatus WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return OsError{"write failed", errno};
    }
    // write may take only part of the buffer; the loop goes on from where it stopped until nothing
    // is left.
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return OsOk();
}

OsResult<std::string> MoveAside(const std::string& path) {
  for (int k = 0; k < 1000; ++k) {
    // k = 0 gives "name.bad", then "name.1.bad", "name.2.bad" and so on up to "name.999.bad".
    std::string aside = k == 0 ? path + ".bad" : path + "." + std::to_string(k) + ".bad";
    if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0) {
      return aside;
    }
    // EEXIST means the name is taken, so the next one is tried. EINVAL or ENOSYS mean the flag is
    // not supported there, and the fallback below runs.
    if (errno == EEXIST) continue;
    if (errno != EINVAL && errno != ENOSYS) return OsError{"", errno};
    // File systems without RENAME_NOREPLACE: check, then rename. Only one thread sets a file
    // aside, so nothing races for the name in between.
    struct stat st {};
    if (::lstat(aside.c_str(), &st) == 0) continue;
    if (::rename(path.c_str(), aside.c_str()) == 0) return aside;
    return OsError{"", errno};
  }
  return OsError{"every .bad name up to .999.bad is taken"};
}

}  // namespace vidoria
