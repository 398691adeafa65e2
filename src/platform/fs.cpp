/*
 * Answers fs.h's questions about paths. Each question goes through CurrentFileSystem, so a test
 * disk can fail it, and errno codes come back as OsError values with short texts. StatThrough
 * treats a missing path as an answer and every other failure as an error. OpenFolder opens with
 * opendir's own flags, and ForEachEntry hands that descriptor to a DIR stream. OpenForReading
 * opens without blocking and keeps the descriptor only for a regular file.
 */
#include "platform/fs.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "platform/fs_seam.h"

namespace vidoria {
namespace {

// The texts of the errors a request may meet ("stat failed", "open failed") stay within a
// string's inline capacity: answering a missing file must not allocate to say why.

PathKind KindOf(mode_t mode) {
  // A pipe, socket or device falls through to kOther.
  if (S_ISREG(mode)) return PathKind::kFile;
  if (S_ISDIR(mode)) return PathKind::kFolder;
  if (S_ISLNK(mode)) return PathKind::kLink;
  return PathKind::kOther;
}

PathFacts FactsOf(const struct stat& info) {
  return PathFacts{.kind = KindOf(info.st_mode),
                   .size = static_cast<int64_t>(info.st_size),
                   .modified = info.st_mtim};
}

OsResult<PathFacts> StatThrough(const std::string& path, bool follow) {
  if (path.empty()) return PathFacts{};  // stat(2) says ENOENT too; an empty table row asks so
  struct stat info {};
  const int error = CurrentFileSystem().Stat(path, follow, info);
  // ENOENT is an answer, not an error: the facts are kind kNone, size 0 and a zero time.
  if (error == ENOENT) return PathFacts{};
  if (error != 0) return OsError{"stat failed", error};
  return FactsOf(info);
}

OsStatus AccessThrough(const std::string& path, int mode, int flags, const char* refused) {
  const int error = CurrentFileSystem().Access(path, mode, flags);
  if (error != 0) return OsError{refused, error};
  return OsOk();
}

// DT_UNKNOWN gives nullopt, since only a stat would tell. Any other type that is not a file,
// folder or link, such as a pipe or socket, is kOther.
std::optional<PathKind> EntryKind(unsigned char type) {
  switch (type) {
    case DT_REG:
      return PathKind::kFile;
    case DT_DIR:
      return PathKind::kFolder;
    case DT_LNK:
      return PathKind::kLink;
    case DT_UNKNOWN:
      return std::nullopt;
    default:
      return PathKind::kOther;
  }
}

}  // namespace

OsResult<PathFacts> Stat(const std::string& path) {
  return StatThrough(path, true);
}

OsResult<PathFacts> StatNoFollow(const std::string& path) {
  return StatThrough(path, false);
}

bool IsFolder(const std::string& path) {
  // A stat error counts as not a folder, the same as a missing path.
  const OsResult<PathFacts> facts = Stat(path);
  return facts && facts->kind == PathKind::kFolder;
}

OsStatus CanListFolder(const std::string& path) {
  OsResult<UniqueFd> folder = OpenFolder(path);
  if (!folder) return folder.Error();
  return OsOk();
}

OsStatus CanReadFile(const std::string& path) {
  return AccessThrough(path, R_OK, 0, "cannot be read");
}

OsStatus CanSearchFolder(const std::string& path) {
  return AccessThrough(path, X_OK, AT_EACCESS, "cannot be searched");
}

OsResult<UniqueFd> OpenFolder(const std::string& path) {
  // opendir(3)'s own flags: non-blocking, so that a device node named as a folder cannot stall.
  const int fd = CurrentFileSystem().Open(path, O_RDONLY | O_NONBLOCK | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return OsError{"cannot be listed", -fd};
  return UniqueFd(fd);
}

OsStatus ForEachEntry(const std::string& folder, const EntryVisitor& each) {
  OsResult<UniqueFd> opened = OpenFolder(folder);
  if (!opened) return opened.Error();
  // fdopendir takes over the descriptor only when it succeeds. On failure, opened still holds it.
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::fdopendir(opened->Get()), ::closedir);
  if (!dir) return OsError{"cannot be listed", errno};
  opened->Release();  // closedir closes it now
  for (;;) {
    // readdir returns null both at the end and on an error, so errno is cleared before each call
    // to tell the two apart.
    errno = 0;
    const dirent* entry = ::readdir(dir.get());
    if (entry == nullptr) break;
    const std::string_view name(entry->d_name);
    if (name == "." || name == "..") continue;
    each(name, EntryKind(entry->d_type));
  }
  if (errno != 0) return OsError{"listing failed", errno};
  return OsOk();
}

OsResult<OpenedFile> OpenForReading(const std::string& path) {
  // O_NONBLOCK keeps the open of a named pipe that has no writer from waiting.
  const int fd = CurrentFileSystem().Open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return OsError{"open failed", -fd};
  OpenedFile opened{.fd = UniqueFd(fd), .facts = {}};
  struct stat info {};
  if (::fstat(fd, &info) != 0) return OsError{"open failed", errno};
  opened.facts = FactsOf(info);
  // For any other kind, fd is replaced by an empty UniqueFd, and only the facts tell what was
  // there.
  if (opened.facts.kind != PathKind::kFile) opened.fd = UniqueFd();
  return opened;
}

}  // namespace vidoria
