/*
 * Writes names into hrefs, list-file lines and link texts. Each Append pair forwards to one
 * template that writes into a string or counts into a TextSize, so both follow the same bytes.
 * PathSegment keeps bytes from a fixed table and percent-encodes the rest. ListHref adds a guard
 * against HTML character references on top of PathSegment. List-file names escape only CR and LF,
 * and list names also '*'. ItemTitle cuts the last four UTF-8 characters.
 */
#include "site/names.h"

#include <algorithm>
#include <array>

#include "text/utf8.h"

namespace vidoria {

namespace {

constexpr char kHex[] = "0123456789ABCDEF";

template <typename Out>
void AppendEscaped(Out& out, unsigned char byte) {
  out += '%';
  // The high nibble comes first, so a space (0x20) becomes "%20".
  out += kHex[byte >> 4];
  out += kHex[byte & 0x0F];
}

// Filled at compile time and indexed by byte value. Bytes 128 and up stay false, so every byte of
// a non-ASCII character is encoded.
constexpr std::array<bool, 256> kKeptInSegment = [] {
  std::array<bool, 256> kept{};
  for (int c = 0; c < 256; ++c) {
    kept[c] =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
        std::string_view("-._~!$(),+=:@").find(static_cast<char>(c)) != std::string_view::npos;
  }
  return kept;
}();

bool KeptInSegment(unsigned char c) {
  return kKeptInSegment[c];
}

bool AsciiAlphanumeric(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// The character references that HTML decodes without a closing semicolon. Inside an attribute
// value it leaves them alone only when a letter, a digit or '=' follows.
constexpr std::array<std::string_view, 106> kLegacyReferences = {
    "AElig",  "AMP",    "Aacute", "Acirc",  "Agrave", "Aring",  "Atilde", "Auml",   "COPY",
    "Ccedil", "ETH",    "Eacute", "Ecirc",  "Egrave", "Euml",   "GT",     "Iacute", "Icirc",
    "Igrave", "Iuml",   "LT",     "Ntilde", "Oacute", "Ocirc",  "Ograve", "Oslash", "Otilde",
    "Ouml",   "QUOT",   "REG",    "THORN",  "Uacute", "Ucirc",  "Ugrave", "Uuml",   "Yacute",
    "aacute", "acirc",  "acute",  "aelig",  "agrave", "amp",    "aring",  "atilde", "auml",
    "brvbar", "ccedil", "cedil",  "cent",   "copy",   "curren", "deg",    "divide", "eacute",
    "ecirc",  "egrave", "eth",    "euml",   "frac12", "frac14", "frac34", "gt",     "iacute",
    "icirc",  "iexcl",  "igrave", "iquest", "iuml",   "laquo",  "lt",     "macr",   "micro",
    "middot", "nbsp",   "not",    "ntilde", "oacute", "ocirc",  "ograve", "ordf",   "ordm",
    "oslash", "otilde", "ouml",   "para",   "plusmn", "pound",  "quot",   "raquo",  "reg",
    "sect",   "shy",    "sup1",   "sup2",   "sup3",   "szlig",  "thorn",  "times",  "uacute",
    "ucirc",  "ugrave", "uml",    "uuml",   "yacute", "yen",    "yuml"};

// True when a browser would decode "&" + `encoded` as a character reference. PathSegment encodes
// '#' and ';', so only the references without a semicolon can start there.
bool ReadAsReference(std::string_view encoded) {
  // Keeps the longest name that starts the text, so the byte after the match is the one a browser
  // reads next.
  size_t longest = 0;
  for (std::string_view name : kLegacyReferences) {
    if (encoded.starts_with(name)) longest = std::max(longest, name.size());
  }
  if (longest == 0) return false;
  // Nothing follows inside the name, so a browser decodes the whole reference.
  if (longest == encoded.size()) return true;
  const char next = encoded[longest];
  // "not seen" encodes to "not%20seen", where '%' follows "not", so it reads as a reference. In
  // "notes", 'e' follows, so the name is left alone.
  return !AsciiAlphanumeric(next) && next != '=';
}

template <typename Out>
void WritePathSegment(Out& out, std::string_view name) {
  for (char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (KeptInSegment(byte)) {
      out += c;
    } else {
      AppendEscaped(out, byte);
    }
  }
}

template <typename Out>
void WriteListLineName(Out& out, std::string_view name) {
  for (char c : name) {
    // Only line breaks are escaped, and every other byte goes into the line raw.
    if (c == '\r' || c == '\n') {
      AppendEscaped(out, static_cast<unsigned char>(c));
    } else {
      out += c;
    }
  }
}

}  // namespace

void AppendHtmlText(TextSize& out, std::string_view text) {
  out.bytes += HtmlTextSize(text);
}

void AppendPathSegment(std::string& out, std::string_view name) {
  WritePathSegment(out, name);
}
void AppendPathSegment(TextSize& out, std::string_view name) {
  WritePathSegment(out, name);
}

std::string PathSegment(std::string_view name) {
  std::string out;
  // The reserve is enough when every byte is kept; each encoded byte takes three.
  out.reserve(name.size());
  AppendPathSegment(out, name);
  return out;
}

std::string ListHref(std::string_view name) {
  std::string encoded = PathSegment(name);
  if (ReadAsReference(encoded)) {
    // The first byte is a plain ASCII letter here, so it is one byte of `encoded` as well.
    std::string guarded;
    // "not" becomes "%6Eot": the encoded first letter breaks the reference, and the server decodes
    // it back.
    AppendEscaped(guarded, static_cast<unsigned char>(encoded[0]));
    guarded.append(encoded, 1);
    return guarded;
  }
  return encoded;
}

void AppendListLineName(std::string& out, std::string_view name) {
  WriteListLineName(out, name);
}
void AppendListLineName(TextSize& out, std::string_view name) {
  WriteListLineName(out, name);
}

std::string ListLineName(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  AppendListLineName(out, name);
  return out;
}

std::string ListLineListName(std::string_view name) {
  std::string out;
  // Line breaks are escaped first, and then each '*' becomes %2A, so "Best*Of\n" gives
  // "Best%2AOf%0A".
  for (char c : ListLineName(name)) {
    if (c == '*') {
      AppendEscaped(out, static_cast<unsigned char>(c));
    } else {
      out += c;
    }
  }
  return out;
}

std::string_view ItemTitle(std::string_view fileName) {
  // Where the last four characters start, the oldest at starts[seen % 4] once four were seen.
  std::array<size_t, 4> starts{};
  size_t seen = 0;
  // Stepping by the decoded length counts each multi-byte character once.
  for (size_t at = 0; at < fileName.size(); at += DecodeUtf8(fileName, at).length) {
    starts[seen++ % 4] = at;
  }
  // For "Holiday.mp4", seen is 11 and starts[11 % 4] = starts[3] = 7, the start of ".mp4", which
  // gives "Holiday".
  return seen < 4 ? std::string_view() : fileName.substr(0, starts[seen % 4]);
}

}  // namespace vidoria
