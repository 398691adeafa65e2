// Reading and writing UTF-8, one character at a time. Names come from file systems and users and
// may hold any bytes, so every reader here says what it does with bytes that are no UTF-8: each
// such byte stands for itself, one at a time, and the callers decide whether to keep, replace or
// count it. Pure; any thread.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vidoria {

struct Utf8Char {
  char32_t point = 0;  // the code point; the byte itself when not valid
  size_t length = 1;   // bytes taken, 1 to 4; always 1 when not valid
  bool valid = true;
};

// The character that starts at `text[at]` (`at` < text.size()). Not valid: a byte that cannot
// start a character, a sequence cut short, an overlong form, a surrogate or a code point past
// U+10FFFF. Noncharacters such as U+FFFE are valid UTF-8 and read as such.
Utf8Char DecodeUtf8(std::string_view text, size_t at);

// Characters in `text`, each byte that is no UTF-8 counted as one.
size_t Utf8CharacterCount(std::string_view text);

// `point` written as UTF-8; U+FFFD for what is no Unicode scalar value (a surrogate or a number
// past U+10FFFF), so that the output is always valid UTF-8.
void AppendUtf8(std::string& out, char32_t point);

}  // namespace vidoria
