/*
 * Escapes text for HTML and XML output. WriteHtmlText is a template over its output, so one loop
 * both builds HtmlText's string and counts bytes into a TextSize. That keeps HtmlTextSize equal to
 * the length of HtmlText. XmlText decodes UTF-8 one character at a time: it escapes ASCII through
 * AppendXmlAscii, copies valid multibyte characters, and replaces every byte of an invalid or
 * forbidden character with U+FFFD.
 */
#include "text/escape.h"

#include "text/utf8.h"

namespace vidoria {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

template <typename Out>
void WriteHtmlText(Out& out, std::string_view text) {
  // Works byte by byte, so multibyte UTF-8 and invalid bytes pass through unchanged.
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      case '\r':
        out += "&#13;";
        break;
      case '\n':
        out += "&#10;";
        break;
      default:
        out += c;
    }
  }
}

bool XmlForbidsNonAscii(char32_t point) {
  return point == 0xFFFE || point == 0xFFFF;
}

void AppendXmlAscii(std::string& out, char c) {
  switch (c) {
    case '&':
      out += "&amp;";
      break;
    case '<':
      out += "&lt;";
      break;
    case '>':
      out += "&gt;";
      break;
    case '"':
      out += "&quot;";
      break;
    case '\'':
      out += "&apos;";
      break;
    case '\t':
      out += c;
      break;
    // Kept as references: a raw CR or LF in an attribute reads back as a space.
    case '\n':
      out += "&#10;";
      break;
    case '\r':
      out += "&#13;";
      break;
    default:
      // The remaining C0 controls, NUL included, and DEL become U+FFFD; tab, LF and CR were
      // handled above.
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
        out += kReplacement;
      } else {
        out += c;
      }
  }
}

}  // namespace

void AppendHtmlText(std::string& out, std::string_view text) {
  WriteHtmlText(out, text);
}

std::string HtmlText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  AppendHtmlText(out, text);
  return out;
}

size_t HtmlTextSize(std::string_view text) {
  // Counted by the writer itself, so that the size cannot drift from HtmlText.
  TextSize count;
  WriteHtmlText(count, text);
  return count.bytes;
}

std::string XmlText(std::string_view text) {
  std::string out;
  // Escapes and replacements only grow the text, so its size is a lower bound.
  out.reserve(text.size());
  for (size_t at = 0; at < text.size();) {
    const Utf8Char c = DecodeUtf8(text, at);
    if (!c.valid || XmlForbidsNonAscii(c.point)) {
      // Gives one U+FFFD per byte of the bad character; for example, U+FFFE's three bytes give
      // three.
      for (size_t i = 0; i < c.length; ++i) out += kReplacement;
    } else if (c.length == 1) {
      // A valid one-byte character is ASCII, so text[at] is the whole character.
      AppendXmlAscii(out, text[at]);
    } else {
      out.append(text, at, c.length);
    }
    // The loop advances only if c.length is at least 1, for invalid input too.
    at += c.length;
  }
  return out;
}

}  // namespace vidoria
