/*
 * Finds folders for this user and the host: the data home, the program's own folder, and the
 * documents and videos folders named in user-dirs.dirs. It also creates the data folder's
 * subfolders. Variables are read through an EnvLookup, so a caller can supply its own environment;
 * SystemEnv reads the real one. An empty string or nullopt means no folder could be found.
 */
#include "platform/folders.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string_view>

#include "platform/file_names.h"
#include "platform/fs.h"

namespace vidoria {
namespace {

namespace fs = std::filesystem;

// Only a leading '/' counts, so an empty or relative variable is passed over for the HOME-based
// default.
bool IsAbsolute(std::string_view path) {
  return !path.empty() && path.front() == '/';
}

// The value of `key` in user-dirs.dirs: lines KEY="$HOME/name" or KEY="/absolute", '#' comments;
// inside the quotes a backslash keeps the next character as it is. A value that is the home
// folder itself means "no such folder" to XDG, so it gives nothing here either.
std::optional<std::string> UserDir(const EnvLookup& env, std::string_view key) {
  // An empty or relative XDG_CONFIG_HOME falls back to "$HOME/.config". Without HOME there is no
  // file to read.
  std::string config = env("XDG_CONFIG_HOME");
  if (!IsAbsolute(config)) {
    const std::string home = env("HOME");
    if (home.empty()) return std::nullopt;
    config = WithTrailingSlash(home) + ".config";
  }
  // A missing or unreadable file yields no lines, so the result is nullopt.
  std::ifstream in(WithTrailingSlash(config) + "user-dirs.dirs", std::ios::binary);
  std::string line;
  std::optional<std::string> found;
  while (std::getline(in, line)) {
    std::string_view rest(line);
    while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
    if (!rest.starts_with(key)) continue;
    rest.remove_prefix(key.size());
    // Requiring =" right after the key keeps a longer key with the same start from matching, and
    // skips unquoted values.
    if (!rest.starts_with("=\"")) continue;
    rest.remove_prefix(2);
    std::string value;
    bool closed = false;
    for (size_t i = 0; i < rest.size() && !closed; ++i) {
      // A backslash adds the next character as it is, so \" does not close the value. A backslash
      // that is the last character is kept as a plain character.
      if (rest[i] == '\\' && i + 1 < rest.size()) {
        value += rest[++i];
      } else if (rest[i] == '"') {
        closed = true;
      } else {
        value += rest[i];
      }
    }
    // A value with no closing quote is skipped; text after the closing quote is ignored.
    if (!closed) continue;
    if (value.starts_with("$HOME")) {
      const std::string home = env("HOME");
      if (home.empty()) continue;
      // Only the five characters "$HOME" are replaced: "$HOME/Videos" with HOME=/home/u gives
      // "/home/u/Videos".
      value = home + value.substr(5);
    }
    if (!IsAbsolute(value)) continue;
    found = value;  // the last assignment wins, as when the shell sources the file
  }
  if (!found) return std::nullopt;
  const std::string home = env("HOME");
  // Both sides get a trailing slash, so "/home/u" and "/home/u/" count as the same folder.
  if (!home.empty() && WithTrailingSlash(*found) == WithTrailingSlash(home)) return std::nullopt;
  return WithTrailingSlash(*found);
}

std::optional<std::string> UserFolder(const EnvLookup& env, std::string_view key,
                                      std::string_view fallback) {
  // With no usable entry, the folder is HOME plus the fallback name, for example
  // "/home/u/Videos/". With no HOME, the result is nullopt.
  if (std::optional<std::string> dir = UserDir(env, key)) return *dir;
  const std::string home = env("HOME");
  if (home.empty()) return std::nullopt;
  return WithTrailingSlash(home) + std::string(fallback) + "/";
}

}  // namespace

std::string SystemEnv(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string(value) : std::string();
}

std::string ProgramFolder() {
  std::unique_ptr<char, void (*)(void*)> path(::realpath("/proc/self/exe", nullptr), std::free);
  return path ? FolderOf(path.get()) : std::string();
}

std::string DataHome(const EnvLookup& env) {
  const std::string xdg = env("XDG_DATA_HOME");
  // An absolute XDG_DATA_HOME is used as it is. Otherwise HOME gives "/home/u/.local/share/". With
  // neither, the program's own folder is used, which is empty when /proc/self/exe cannot be
  // resolved.
  if (IsAbsolute(xdg)) return WithTrailingSlash(xdg);
  const std::string home = env("HOME");
  if (!home.empty()) return WithTrailingSlash(home) + ".local/share/";
  return ProgramFolder();
}

DataFolders FindDataFolder(const std::string& dataHome) {
  const std::string base = WithTrailingSlash(dataHome);
  // The first name wins whenever that folder exists, and it is returned as present. Otherwise the
  // path with the space-separated name is returned together with whether it exists, so the caller
  // has a path even before it is created.
  if (IsFolder(base + "Kelvane3")) return {base + "Kelvane3/", true};
  const std::string four = base + "Kelvane 4/";
  return {four, IsFolder(four)};
}

OsStatus CreateDataSubfolders(const std::string& dataFolder) {
  const std::string base = WithTrailingSlash(dataFolder);
  std::optional<OsError> failure;
  if (base.empty()) failure = OsError{"no data folder"};
  // Every folder is still tried after a failure, but only the first failure is reported.
  for (const std::string& folder : {base, base + "temp", base + "LOG"}) {
    std::error_code error;
    fs::create_directories(folder, error);
    std::error_code ignored;
    if (!failure && !fs::is_directory(folder, ignored)) {
      // ENOTDIR is the reason given when create_directories reported no error but the path is
      // still no folder.
      failure = OsError{"cannot create " + folder, error ? error.value() : ENOTDIR};
    }
  }
  if (failure) return *failure;
  return OsOk();
}

std::optional<std::string> UserDocumentsFolder(const EnvLookup& env) {
  // No documents folder without a home, whatever user-dirs.dirs says.
  if (env("HOME").empty()) return std::nullopt;
  return UserFolder(env, "XDG_DOCUMENTS_DIR", "Documents");
}

std::optional<std::string> UserVideosFolder(const EnvLookup& env) {
  return UserFolder(env, "XDG_VIDEOS_DIR", "Videos");
}

std::string CommonDocumentsFolder() {
  return "/srv/";
}

std::string CommonVideoFolder() {
  return "/srv/Videos/";
}

}  // namespace vidoria
