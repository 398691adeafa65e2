/*
 * Decodes one UTF-8 character at a byte offset, counts characters by stepping that decoder through
 * a string, and encodes a code point. Both directions share ScalarValue, so the encoder never
 * emits a surrogate or a value past U+10FFFF, and any refused sequence reads as its single lead
 * byte.
 */
#include "text/utf8.h"

namespace vidoria {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool ScalarValue(char32_t point) {
  return point <= 0x10FFFF && (point < 0xD800 || point > 0xDFFF);
}

}  // namespace

Utf8Char DecodeUtf8(std::string_view text, size_t at) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[at + i]); };
  const unsigned char lead = byte(0);
  const Utf8Char invalid{lead, 1, false};
  if (lead < 0x80) return {lead, 1, true};
  size_t length;
  char32_t point;
  // C0 and C1 could only start overlong forms of ASCII; F5..FF would start points past U+10FFFF.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    point = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    point = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    point = lead & 0x07;
  } else {
    return invalid;
  }
  // Needs at < text.size() so the subtraction cannot wrap; a lone 0xC3 at the end wants 2 bytes,
  // has 1, and is refused.
  if (length > text.size() - at) return invalid;
  for (size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return invalid;
    point = (point << 6) | (byte(i) & 0x3F);
  }
  // Leads C2..DF already exclude overlong two-byte forms; E0 9F BF builds 0x7FF, below 0x800, so
  // it is refused as overlong.
  if ((length == 3 && point < 0x800) || (length == 4 && point < 0x10000) || !ScalarValue(point)) {
    return invalid;
  }
  return {point, length, true};
}

size_t Utf8CharacterCount(std::string_view text) {
  size_t count = 0;
  // Even a refused byte reports length 1, so each step advances and the loop ends.
  for (size_t at = 0; at < text.size(); at += DecodeUtf8(text, at).length) ++count;
  return count;
}

void AppendUtf8(std::string& out, char32_t point) {
  if (!ScalarValue(point)) point = kReplacement;
  if (point < 0x80) {
    out += static_cast<char>(point);
  } else if (point < 0x800) {
    out += static_cast<char>(0xC0 | (point >> 6));
    out += static_cast<char>(0x80 | (point & 0x3F));
  } else if (point < 0x10000) {
    out += static_cast<char>(0xE0 | (point >> 12));
    out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (point & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (point >> 18));
    out += static_cast<char>(0x80 | ((point >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (point & 0x3F));
  }
}

}  // namespace vidoria
