// Comparing names "without regard to letter case" as a user reads them, in every script: a
// playlist item "été.mp4" still names the library file "Été.mp4", and "STRASSE" finds "Straße".
#pragma once

#include <string>
#include <string_view>

namespace vidoria {

// `text` (UTF-8) case-folded by Unicode's full folding, so that two texts fold alike exactly
// when they differ in letter case only: capitals lowered, "ß" and "ẞ" as "ss", final sigma as
// sigma, "İ" as "i" and a combining dot. Not normalized: a name written with a combining accent
// still differs from the same name written with the accented letter, as the two files do on disk.
// Bytes that are not valid UTF-8 are kept as they are, between folded runs. Pure; any thread.
std::string FoldCase(std::string_view text);

inline bool SameTextIgnoringCase(std::string_view a, std::string_view b) {
  return FoldCase(a) == FoldCase(b);
}

}  // namespace vidoria
