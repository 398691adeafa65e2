#include "web/host_roots.h"

#include <algorithm>
#include <utility>

#include "platform/fs.h"
#include "server/text.h"

namespace vidoria {

std::string NormalPath(std::string_view path) {
  // A path of separators only is left as it is, as the standard library's lexical normal form
  // leaves it.
  if (!path.empty() && path.find_first_not_of('/') == std::string_view::npos) {
    return std::string(path);
  }
  // Built in one pass, every kept name followed by its '/'; a name ending the path loses it
  // again unless the path ended with a separator, "." or "..". Above the top ".." stays at the
  // top, as the platform resolves it.
  std::string normal;
  normal.reserve(path.size() + 1);
  normal += '/';
  bool trailing = false;  // the last part seen was "." or ".."
  for (size_t at = 0; at < path.size();) {
    if (path[at] == '/') {
      ++at;
      continue;
    }
    const size_t end = std::min(path.find('/', at), path.size());
    const std::string_view part = path.substr(at, end - at);
    at = end;
    if (part == "." || part == "..") {
      if (part == ".." && normal.size() > 1) {
        normal.pop_back();
        normal.resize(normal.rfind('/') + 1);
      }
      trailing = true;
      continue;
    }
    normal += part;
    normal += '/';
    trailing = false;
  }
  if (!trailing && !path.ends_with('/') && normal.size() > 1) normal.pop_back();
  return normal;
}

std::string NormalPathReusing(std::string&& path) {
  // Normal already: from the top, with no empty, "." or ".." part (a trailing '/' stays).
  bool normal = path.starts_with('/');
  for (size_t at = 1; normal && at < path.size();) {
    const size_t end = std::min(path.find('/', at), path.size());
    const std::string_view part = std::string_view(path).substr(at, end - at);
    normal = !part.empty() && part != "." && part != "..";
    at = end + 1;
  }
  if (normal) return std::move(path);
  return NormalPath(std::string_view(path));
}

void HostRoots::Add(std::string_view line, const std::string& programFolder) {
  const size_t equals = line.find('=');
  if (equals == std::string_view::npos) return;
  std::string host = UpperCase(TrimControl(line.substr(0, equals)));
  std::string folder(TrimControl(line.substr(equals + 1)));
  std::replace(folder.begin(), folder.end(), '\\', '/');
  if (folder.empty() || folder.front() != '/') folder = programFolder + folder;
  folder = NormalPath(folder);
  if (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  for (const auto& [existing, root] : roots_) {
    if (EqualsIgnoreCase(existing, host)) return;
  }
  roots_.emplace_back(std::move(host), std::move(folder));
}

std::string HostRoots::For(std::string_view host) const {
  const std::string key = UpperCase(host);
  for (const auto& [existing, root] : roots_) {
    if (existing == key) return root;
  }
  for (const auto& [existing, root] : roots_) {
    if (existing == "*") return root;
  }
  return {};
}

namespace {

// What a path names, found with one open and fstat where the path can be opened.
struct PathLook {
  bool folder = false;  // a folder (through links), readable or not
  int64_t size = -1;    // a regular file that can be opened for reading; -1 for anything else
  AnswerFile file;      // that file, open, when size >= 0
};

PathLook LookAt(const std::string& path, bool askFolder) {
  PathLook look;
  // Opened without blocking, so that a named pipe in a media folder cannot stall a worker.
  if (OsResult<OpenedFile> opened = OpenForReading(path)) {
    if (opened->facts.kind == PathKind::kFile) {
      look.size = opened->facts.size;
      look.file = AnswerFile::Adopt(opened->fd.Release(), path);
    } else {
      look.folder = opened->facts.kind == PathKind::kFolder;
    }
    return look;
  }
  // Whatever kept it from opening, a folder this process may not read still is one; anything
  // else is answered as missing.
  look.folder = askFolder && IsFolder(path);
  return look;
}

}  // namespace

int64_t FileSizeOf(const std::string& path) {
  return LookAt(path, false).size;
}

MappedPath MapRequestPath(std::string_view requestPath, const std::string& root,
                          const std::vector<std::string>& defaultPages) {
  if (const size_t star = requestPath.find('*'); star != std::string_view::npos) {
    requestPath = TrimControl(requestPath.substr(star + 1));
  }
  std::string p;
  p.reserve(root.size() + requestPath.size());
  p.append(root).append(requestPath);
  std::replace(p.begin() + static_cast<std::ptrdiff_t>(root.size()), p.end(), '\\', '/');
  MappedPath mapped;
  mapped.full = NormalPathReusing(std::move(p));
  // Compared exactly: on this platform "/Videos" and "/videos" are different folders.
  const bool inside =
      mapped.full.find("/..") == std::string::npos && mapped.full.starts_with(root) &&
      (root.ends_with('/') || mapped.full.size() == root.size() || mapped.full[root.size()] == '/');
  if (!inside) {
    mapped.kind = MappedPath::Kind::kForbidden;
    return mapped;
  }
  std::string rel = mapped.full.substr(root.size());
  if (!rel.empty() && !rel.ends_with('/')) {
    // root + rel is the full path.
    PathLook look = LookAt(mapped.full, true);
    if (look.folder) {
      mapped.kind = MappedPath::Kind::kFolderMoved;
      return mapped;
    }
    mapped.fileSize = look.size;
    mapped.file = std::move(look.file);
  } else {
    if (rel.empty()) rel.push_back('/');
    for (const std::string& page : defaultPages) {
      PathLook look = LookAt(root + rel + page, false);
      if (look.size >= 0) {
        mapped.fileSize = look.size;
        mapped.file = std::move(look.file);
        rel += page;
        break;
      }
    }
  }
  mapped.name = std::move(rel);
  return mapped;
}

}  // namespace vidoria
