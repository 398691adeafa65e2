// Small ASCII text helpers shared by the HTTP code.
#pragma once

#include <string>
#include <string_view>

namespace vidoria {

// Removes leading and trailing characters below 33 (spaces and control characters).
std::string_view TrimControl(std::string_view text);
std::string UpperCase(std::string_view text);
// Names are looked up by scanning short lists, where most candidates differ in length: that
// test is inline, the letters are compared out of line.
bool SameLettersIgnoreCase(std::string_view a, std::string_view b);  // equal sizes
inline bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && SameLettersIgnoreCase(a, b);
}
bool StartsWithIgnoreCase(std::string_view text, std::string_view prefix);
bool ContainsIgnoreCase(std::string_view text, std::string_view part);

}  // namespace vidoria
