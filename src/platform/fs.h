// What the file system says about a path, and what this host says about itself, as small
// questions answered by value. Every question about a path goes through the seam in
// platform/fs_seam.h, so that a test can make a disk fail. Plain functions; any thread.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"
#include "platform/unique_fd.h"

namespace vidoria {

// What a path names. kOther: a pipe, socket or device.
enum class PathKind { kNone, kFile, kFolder, kLink, kOther };

struct PathFacts {
  PathKind kind = PathKind::kNone;
  int64_t size = 0;     // st_size: a file's bytes; for a folder, the bytes of its entries
  timespec modified{};  // the last change of the content
};

// What is at `path`, links followed (stat(2)). Nothing there (ENOENT) is an answer, kind kNone;
// every other failure is an error, "stat failed" with the system's reason (no permission to
// search a folder on the way, an I/O error, a file where a folder should be, a loop of links),
// so that a caller can tell "gone" from "cannot say".
OsResult<PathFacts> Stat(const std::string& path);
// The same for the last name of the path itself (lstat(2)): a symbolic link is kLink.
OsResult<PathFacts> StatNoFollow(const std::string& path);

// Stat says a folder. A path that cannot be examined is no folder: every caller asks before
// using one, and the use reports what goes wrong.
bool IsFolder(const std::string& path);

// Whether the folder can be listed, as opendir(3) would find. Error "cannot be listed".
OsStatus CanListFolder(const std::string& path);
// Whether this process's real user may read the file (access(2), R_OK). Error "cannot be read".
OsStatus CanReadFile(const std::string& path);
// Whether this process's effective user may look names up in the folder (faccessat(2), X_OK,
// AT_EACCESS). Error "cannot be searched".
OsStatus CanSearchFolder(const std::string& path);

// The folder opened for reading its entries as opendir(3) opens it; fdopendir(3) takes the
// descriptor from there. Error "cannot be listed".
OsResult<UniqueFd> OpenFolder(const std::string& path);

// Calls `each` for every entry of the folder but "." and "..", in the order the file system
// gives them, with the kind its listing tells (links are not followed; nullopt where the file
// system does not say and only a stat would). Errors: OpenFolder's, and "listing failed" when
// the listing breaks off (the entries before it were given).
using EntryVisitor = std::function<void(std::string_view name, std::optional<PathKind> kind)>;
OsStatus ForEachEntry(const std::string& folder, const EntryVisitor& each);

struct OpenedFile {
  UniqueFd fd;      // open only when facts.kind is kFile
  PathFacts facts;  // from the open descriptor (fstat(2))
};
// Opens `path` (links followed) for reading: read-only, close-on-exec and non-blocking, so that a
// named pipe cannot stall the opener. The descriptor is kept only for a regular file; for
// anything else it is closed again and `facts` say what was there. Error "open failed" with the
// system's reason when open(2) or fstat(2) fails.
OsResult<OpenedFile> OpenForReading(const std::string& path);

// This computer's name (gethostname(2)); nullopt when the system does not say.
std::optional<std::string> HostName();

// An IPv4 address of a network interface that is up.
struct InterfaceAddress {
  std::string interface;  // "eth0"
  std::string address;    // dotted, "192.168.1.20"
  bool loopback = false;
  bool multicast = false;
};
// Every IPv4 address of every interface that is up, in the system's order (getifaddrs(3)).
// Error "cannot list the interfaces" with the system's reason.
OsResult<std::vector<InterfaceAddress>> UpInterfaceAddresses();

}  // namespace vidoria
