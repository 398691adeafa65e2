#include "text/case_fold.h"

#include <string>

#include <gtest/gtest.h>

namespace vidoria {
namespace {

TEST(FoldCaseTest, LowersCapitalsOfEuropeanScriptsAndKeepsEverythingElse) {
  struct Case {
    const char* text;
    const char* folded;
  };
  for (const Case& c : {
           Case{"Holiday.MP4", "holiday.mp4"},
           Case{"ÉTÉ À LA MER.mp4", "été à la mer.mp4"},
           Case{"ÞÆØ × Ÿ", "þæø × ÿ"},
           Case{"ĀĮĲĶ ĸ ĹŇ ŊŶ ŹŽ ı", "āįĳķ ĸ ĺň ŋŷ źž ı"},
           Case{"ΣΟΦΊΑ Ώ ς", "σοφία ώ σ"},
           Case{"ПРИВЕТ ЁЖ Ѐ", "привет ёж ѐ"},
           Case{"日本 ☃", "日本 ☃"},
           // Bytes that are no UTF-8 letter survive unchanged, including a cut-off sequence.
           Case{"A\xFF\xC3", "a\xFF\xC3"},
           Case{"\xC3Z", "\xC3z"},
       }) {
    EXPECT_EQ(FoldCase(c.text), c.folded) << c.text;
  }
}

TEST(FoldCaseTest, FoldsEveryScriptByUnicodesFullFolding) {
  struct Case {
    const char* text;
    const char* folded;
  };
  for (const Case& c : {
           Case{"ԱՐԱՐԱՏ", "արարատ"},                              // Armenian
           Case{"ᲡᲐᲥᲐᲠᲗᲕᲔᲚᲝ", "საქართველო"},  // Georgian capitals (Mtavruli)
           Case{"ᏣᎳᎩ", "ꮳꮃꭹ"},                              // Cherokee capitals
           Case{"ꮳꮃꭹ", "ꮳꮃꭹ"},                        // and its small letters: the same
           Case{"𐐀𐐁", "𐐨𐐩"},                                      // Deseret, four bytes each
           Case{"ＡＢＣ", "ａｂｃ"},                              // full width
           Case{"ǅ ǈ", "ǆ ǉ"},                                    // title case
           Case{"Straße ẞ", "strasse ss"},                        // one letter may fold to two
           Case{"ﬁlm", "film"},                                   // and so do ligatures
           Case{"ŉ", "\xCA\xBCn"},                                // apostrophe n
           Case{"İstanbul", "i\xCC\x87stanbul"},                  // i and a combining dot above
           Case{"ISPARTA ı", "isparta ı"},                        // I is i, not the dotless ı
           Case{"ΟΔΟΣ οδος", "οδοσ οδοσ"},                        // final sigma
       }) {
    EXPECT_EQ(FoldCase(c.text), c.folded) << c.text;
  }
}

TEST(FoldCaseTest, FoldsAroundBytesThatAreNoUtf8AndKeepsThem) {
  struct Case {
    std::string text, folded;
  };
  for (const Case& c : {
           Case{"Ä\xFFÖ", "ä\xFFö"}, Case{"\x80ÉTÉ\xC3", "\x80été\xC3"},
           Case{"\xED\xA0\x80Σ", "\xED\xA0\x80σ"},                // a surrogate's bytes
           Case{"\xC0\xAFX", "\xC0\xAFx"},                        // an overlong '/'
           Case{"\xE6\x97Straße", "\xE6\x97strasse"},             // a character cut short
           Case{std::string("Ä\0Ö", 5), std::string("ä\0ö", 5)},  // NUL ends nothing
       }) {
    EXPECT_EQ(FoldCase(c.text), c.folded) << c.text;
  }
}

TEST(FoldCaseTest, SameTextIgnoringCaseMatchesOnlyCaseVariants) {
  struct Case {
    const char* a;
    const char* b;
    bool same;
  };
  for (const Case& c : {
           Case{"Été.mp4", "ÉTÉ.MP4", true},
           Case{"Straße.mp4", "STRASSE.mp4", true},
           Case{"Ꭰ", "ꭰ", true},
           Case{"Σοφία", "ΣΟΦΊΑ", true},
           Case{"été", "ete", false},  // accents count
           Case{"İ", "i", false},      // no Turkish rules: dotted İ is not plain i
           Case{"ı", "I", false},
           // Not normalized: a combining accent differs from the accented letter.
           Case{"\xC3\xA9t\xC3\xA9", "e\xCC\x81te\xCC\x81", false},
           Case{"a\xFF", "A\xFF", true},
           Case{"a\xFF", "a\xFE", false},
       }) {
    EXPECT_EQ(SameTextIgnoringCase(c.a, c.b), c.same) << c.a << " / " << c.b;
  }
}

}  // namespace
}  // namespace vidoria
