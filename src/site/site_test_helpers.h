// Test helpers: page texts written line by line, and which files exist.
#pragma once

#include <algorithm>
#include <initializer_list>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "site/file_exists.h"

namespace vidoria::testing {

// The lines joined, each ended by CR LF, as pages hold them.
inline std::string CrLfLines(std::initializer_list<std::string_view> lines) {
  std::string text;
  for (std::string_view line : lines) {
    text += line;
    text += "\r\n";
  }
  return text;
}

// Only these paths exist.
inline FileExists ExistingOnly(std::set<std::string> paths) {
  return [paths = std::move(paths)](const std::string& path) { return paths.contains(path); };
}

// Every file a row names exists; an empty path names none.
inline bool AllExist(const std::string& path) {
  return !path.empty();
}

}  // namespace vidoria::testing
