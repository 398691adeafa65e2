/*
 * Tests both escapers with table-driven cases. HtmlText is compared with expected strings, and
 * HtmlTextSize must match each output's length. XmlText is checked on markup, control bytes,
 * invalid UTF-8 and the characters XML forbids.
 */
#include "text/escape.h"

#include <string>

#include <gtest/gtest.h>

namespace vidoria {
namespace {

TEST(HtmlTextTest, EscapesMarkupCharacters) {
  // The cases include an entity that is already escaped, which is escaped again, and CR LF, which
  // becomes two references.
  const struct {
    std::string_view in, out;
  } cases[] = {
      {"Holiday", "Holiday"},
      {"Tom & Jerry", "Tom &amp; Jerry"},
      {"<b>bold</b>", "&lt;b&gt;bold&lt;/b&gt;"},
      {R"(say "hi" 'now')", "say &quot;hi&quot; &#39;now&#39;"},
      {"already &amp;", "already &amp;amp;"},
      {"two\r\nlines", "two&#13;&#10;lines"},
      {"Café #1 100%", "Café #1 100%"},
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(HtmlText(c.in), c.out) << c.in;
    // The counted size must equal the written size for every case, the empty text included.
    EXPECT_EQ(HtmlTextSize(c.in), c.out.size()) << c.in;
  }
}

TEST(XmlTextTest, EscapesMarkupAndReplacesWhatXmlCannotHold) {
  struct Case {
    // std::string fields let a case hold a NUL byte, which a const char* would cut off.
    std::string in, out;
  } cases[] = {
      {"plain", "plain"},
      {"a&b<c>d\"e'f", "a&amp;b&lt;c&gt;d&quot;e&apos;f"},
      {"Amélie – 日本 🎬", "Amélie – 日本 🎬"},
      {"tab\there", "tab\there"},
      {"line\r\nbreak", "line&#13;&#10;break"},
      {std::string("nul\0x", 5), "nul\xEF\xBF\xBDx"},
      {"\x01\x7f", "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"\xff", "\xEF\xBF\xBD"},
      {"\xc3", "\xEF\xBF\xBD"},                                       // cut short
      {"\xc0\xaf", "\xEF\xBF\xBD\xEF\xBF\xBD"},                       // overlong '/'
      {"\xed\xa0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},       // a surrogate
      {"\xef\xbf\xbe", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},       // U+FFFE
      {"\xef\xbf\xbf<", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD&lt;"},  // U+FFFF
      {"\xe6\x97<", "\xEF\xBF\xBD\xEF\xBF\xBD&lt;"},                  // cut short before markup
      {"\xc2\x85", "\xc2\x85"},  // C1 controls are allowed in XML 1.0
  };
  // Each bad byte becomes one U+FFFD, and markup that follows a cut-off character is still
  // escaped.
  for (const Case& c : cases) EXPECT_EQ(XmlText(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace vidoria
