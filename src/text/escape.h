// Text made safe for markup: the phone pages (HTML) and the TVs' documents (XML: DIDL-Lite,
// descriptions, SOAP answers, events). Two escapers, since each reader wants its own forms and
// both outputs must stay as they are. Pure; any thread.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vidoria {

// Counts the bytes a writer would append, without writing them, so that a page can be given its
// whole size before it is written (the escapers and the site's Append functions take either).
struct TextSize {
  size_t bytes = 0;
  TextSize& operator+=(char) {
    ++bytes;
    return *this;
  }
  TextSize& operator+=(std::string_view text) {
    bytes += text.size();
    return *this;
  }
};

// `text` for HTML link texts and attribute values: & < > " ' escaped, and CR and LF as well, so
// that an entry stays one line. Other bytes, invalid UTF-8 included, are kept: a browser shows
// them as it can, and the page's links carry the exact name anyway.
std::string HtmlText(std::string_view text);
// HtmlText(text) appended to `out`.
void AppendHtmlText(std::string& out, std::string_view text);
// The size of HtmlText(text), for pages that announce their size before they are written.
size_t HtmlTextSize(std::string_view text);

// `text` as XML character data or an attribute value: & < > " ' escaped, CR and LF as references;
// each byte of what XML cannot hold (bytes that are no valid UTF-8; control characters other than
// tab, LF and CR; DEL; U+FFFE and U+FFFF) becomes U+FFFD, so that one odd file name cannot make
// the whole answer unreadable to a TV.
std::string XmlText(std::string_view text);

}  // namespace vidoria
