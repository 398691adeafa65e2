/*
 * Checks the UTF-8 reader and writer against each other: table cases at every length boundary and
 * every kind of refusal, character counts with stray bytes, an exhaustive round trip over all
 * scalar values, and the exact bytes the writer appends, replacement included.
 */
#include "text/utf8.h"

#include <cstdint>
#include <string>

#include <gtest/gtest.h>

namespace vidoria {
namespace {

TEST(Utf8Test, DecodesValidCharactersAndRefusesEverythingElseOneByteAtATime) {
  struct Case {
    std::string text;
    size_t at;
    char32_t point;
    size_t length;
    bool valid;
  };
  // Each refused case expects its lead byte back as the point with length 1, so a caller stepping
  // by length resumes at the very next byte; std::string(1, '\0') builds a one-byte string, where
  // a plain "\0" literal would give an empty one.
  for (const Case& c : {
           Case{"a", 0, 'a', 1, true},
           Case{std::string(1, '\0'), 0, 0, 1, true},
           Case{"\xC2\x80", 0, 0x80, 2, true},
           Case{"é", 0, 0xE9, 2, true},
           Case{"\xDF\xBF", 0, 0x7FF, 2, true},
           Case{"\xE0\xA0\x80", 0, 0x800, 3, true},
           Case{"日", 0, 0x65E5, 3, true},
           Case{"\xEF\xBF\xBE", 0, 0xFFFE, 3, true},  // a noncharacter, but UTF-8
           Case{"\xF0\x90\x80\x80", 0, 0x10000, 4, true},
           Case{"🎬", 0, 0x1F3AC, 4, true},
           Case{"\xF4\x8F\xBF\xBF", 0, 0x10FFFF, 4, true},
           Case{"aé", 1, 0xE9, 2, true},
           Case{"\x80", 0, 0x80, 1, false},              // a continuation byte alone
           Case{"\xC3", 0, 0xC3, 1, false},              // cut short at the end
           Case{"a\xE6\x97", 1, 0xE6, 1, false},         // cut short after an offset
           Case{"\xC3(", 0, 0xC3, 1, false},             // no continuation byte
           Case{"\xE6\x97(", 0, 0xE6, 1, false},         // a second one missing
           Case{"\xC0\xAF", 0, 0xC0, 1, false},          // overlong '/'
           Case{"\xC1\xBF", 0, 0xC1, 1, false},          // overlong DEL
           Case{"\xE0\x9F\xBF", 0, 0xE0, 1, false},      // overlong U+07FF
           Case{"\xF0\x8F\xBF\xBF", 0, 0xF0, 1, false},  // overlong U+FFFF
           Case{"\xED\xA0\x80", 0, 0xED, 1, false},      // a surrogate
           Case{"\xED\xBF\xBF", 0, 0xED, 1, false},      // the last surrogate
           Case{"\xF4\x90\x80\x80", 0, 0xF4, 1, false},  // past U+10FFFF
           Case{"\xF5\x80\x80\x80", 0, 0xF5, 1, false},
           Case{"\xFF", 0, 0xFF, 1, false},
       }) {
    const Utf8Char got = DecodeUtf8(c.text, c.at);
    EXPECT_EQ(got.point, c.point) << c.text;
    EXPECT_EQ(got.length, c.length) << c.text;
    EXPECT_EQ(got.valid, c.valid) << c.text;
  }
}

TEST(Utf8Test, CountsCharactersAndEachStrayByteAsOne) {
  struct Case {
    std::string text;
    size_t count;
  };
  for (const Case& c : {
           // The cut-off "a", E6, 97 counts 3, since each byte of the unfinished sequence counts
           // alone; the surrogate's three bytes likewise count 3, and the embedded NUL counts as a
           // character.
           Case{"", 0},
           Case{"abc", 3},
           Case{"été", 3},
           Case{"日本🎬", 3},
           Case{"\xFF\xFE", 2},
           Case{"a\xE6\x97", 3},
           Case{"\xED\xA0\x80", 3},
           Case{std::string("a\0b", 3), 3},
       }) {
    EXPECT_EQ(Utf8CharacterCount(c.text), c.count) << c.text;
  }
}

TEST(Utf8Test, AppendsEveryScalarValueAsItReadsBack) {
  for (char32_t point = 0; point <= 0x10FFFF; ++point) {
    // Jumps over the surrogates D800..DFFF, which AppendUtf8 turns into U+FFFD and which so cannot
    // read back as themselves.
    if (point == 0xD800) point = 0xE000;
    std::string text;
    AppendUtf8(text, point);
    const Utf8Char read = DecodeUtf8(text, 0);
    // ASSERT stops the loop of over a million points at the first failure instead of reporting
    // each one.
    ASSERT_TRUE(read.valid) << static_cast<uint32_t>(point);
    ASSERT_EQ(read.point, point);
    ASSERT_EQ(read.length, text.size()) << static_cast<uint32_t>(point);
  }
}

TEST(Utf8Test, AppendsShortestFormsAndReplacesWhatIsNoScalarValue) {
  struct Case {
    char32_t point;
    std::string bytes;
  };
  for (const Case& c : {
           Case{0x7F, "\x7F"},
           Case{0x80, "\xC2\x80"},
           Case{0x7FF, "\xDF\xBF"},
           Case{0x800, "\xE0\xA0\x80"},
           Case{0xFFFF, "\xEF\xBF\xBF"},
           Case{0x10000, "\xF0\x90\x80\x80"},
           Case{0x10FFFF, "\xF4\x8F\xBF\xBF"},
           Case{0xD800, "\xEF\xBF\xBD"},
           Case{0xDFFF, "\xEF\xBF\xBD"},
           Case{0x110000, "\xEF\xBF\xBD"},
           Case{0xFFFFFFFF, "\xEF\xBF\xBD"},
       }) {
    // Starting from "x" checks that the bytes are appended after existing content, not written
    // over it.
    std::string out = "x";
    AppendUtf8(out, c.point);
    EXPECT_EQ(out, "x" + c.bytes) << static_cast<uint32_t>(c.point);
  }
}

}  // namespace
}  // namespace vidoria
