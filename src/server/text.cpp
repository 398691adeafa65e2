/*
 * ASCII-only text helpers: case folding touches only the bytes 'a' to 'z', so results never depend
 * on the locale. Every function works on views without copying, except UpperCase.
 */
#include "server/text.h"

#include <algorithm>

namespace vidoria {

namespace {
char Upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
bool SameLetter(char x, char y) {
  return Upper(x) == Upper(y);
}
bool Blank(char c) {
  // The cast keeps bytes above 127 from reading as negative, which would trim them as blanks.
  return static_cast<unsigned char>(c) < 33;
}
}  // namespace

std::string_view TrimControl(std::string_view text) {
  while (!text.empty() && Blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && Blank(text.back())) text.remove_suffix(1);
  return text;
}

std::string UpperCase(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), Upper);
  return out;
}

bool SameLettersIgnoreCase(std::string_view a, std::string_view b) {
  // std::equal reads as many bytes of b as a holds, so callers must pass equal sizes, as
  // EqualsIgnoreCase checks.
  return std::equal(a.begin(), a.end(), b.begin(), SameLetter);
}

bool StartsWithIgnoreCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && EqualsIgnoreCase(text.substr(0, prefix.size()), prefix);
}

bool ContainsIgnoreCase(std::string_view text, std::string_view part) {
  // std::search finds an empty part at the start, which is the end of an empty text.
  return part.empty() ||
         std::search(text.begin(), text.end(), part.begin(), part.end(), SameLetter) != text.end();
}

}  // namespace vidoria
