#include "engine/scan_input.h"

#include "platform/file_names.h"
#include "platform/folder_walk.h"
#include "platform/fs.h"

namespace vidoria {

std::optional<std::string> ScanInputProblem(const std::string& path) {
  if (HasLineBreak(path) || HasLineBreak(ResolveShortcut(path))) {
    return "Not added: " + Printable(path) +
           " has a line break in its name, which the library cannot store.";
  }
  const OsResult<PathFacts> facts = Stat(path);
  // What cannot be examined cannot be scanned either; the user hears it as missing.
  if (!facts || facts->kind == PathKind::kNone) {
    return "Not added: " + path + " does not exist.";
  }
  if (facts->kind == PathKind::kFolder) {
    if (const OsStatus listed = CanListFolder(path); !listed) {
      return "Not added: the folder " + path + " cannot be read (" +
             ErrnoText(listed.Error().code) + ").";
    }
  } else if (const OsStatus readable = CanReadFile(path); !readable) {
    return "Not added: " + path + " cannot be read (" + ErrnoText(readable.Error().code) + ").";
  }
  return std::nullopt;
}

std::vector<std::string> WithoutLineBreaks(std::vector<std::string> files, ActivityLog& log) {
  std::erase_if(files, [&log](const std::string& file) {
    if (ExtensionOf(file) != "mp4" || !HasLineBreak(file)) return false;
    // The folder that holds the name with the break (a subfolder's name may be the one).
    const std::string before = file.substr(0, file.find_first_of("\r\n"));
    log.Add("Skipped in " + FolderOf(before) + ": " + Printable(file) +
            " has a line break in its name, which the library cannot store.");
    return true;
  });
  return files;
}

}  // namespace vidoria
