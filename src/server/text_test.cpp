/*
 * Checks the case-blind comparisons against a plain reference fold, both over every pair of bytes
 * and over a small table of header-like names with empty edge cases.
 */
#include "server/text.h"

#include <string>

#include <gtest/gtest.h>

namespace vidoria {
namespace {

// A separate copy of the fold, so the test does not check the code against itself.
char ReferenceUpper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Only the 26 ASCII letters fold: '@' and '`', '[' and '{', or bytes above 127 that differ in the
// same bit as a letter's case must stay apart.
TEST(TextTest, EqualsIgnoreCaseFoldsTheAsciiLettersOnlyForEveryPairOfBytes) {
  for (int a = 0; a < 256; ++a) {
    for (int b = 0; b < 256; ++b) {
      const std::string x(1, static_cast<char>(a)), y(1, static_cast<char>(b));
      const bool expected = ReferenceUpper(x[0]) == ReferenceUpper(y[0]);
      // The fixed letters around each pair, in opposite case, make every comparison also fold a
      // letter before and after it. ASSERT stops at the first wrong pair and prints both byte
      // values.
      ASSERT_EQ(EqualsIgnoreCase("k" + x + "y", "K" + y + "Y"), expected) << a << " " << b;
    }
  }
}

TEST(TextTest, CaseBlindComparisons) {
  struct Case {
    std::string_view a, b;
    bool equals, startsWith, contains;
  };
  const Case cases[] = {
      {"Content-Length", "CONTENT-LENGTH", true, true, true},
      {"Content-Length", "CONTENT-LENGTHS", false, false, false},
      {"Content-Length", "content", false, true, true},
      {"Content-Length", "LENGTH", false, false, true},
      {"", "", true, true, true},
      {"abc", "", false, true, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EqualsIgnoreCase(c.a, c.b), c.equals) << c.a << " / " << c.b;
    EXPECT_EQ(StartsWithIgnoreCase(c.a, c.b), c.startsWith) << c.a << " / " << c.b;
    EXPECT_EQ(ContainsIgnoreCase(c.a, c.b), c.contains) << c.a << " / " << c.b;
  }
}

}  // namespace
}  // namespace vidoria
