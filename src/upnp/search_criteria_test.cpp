/*
 * Checks ParseSearchCriteria with tables. Each case parses a criteria string, runs it against
 * fixed objects and expects a given match for each: a video item and a storage folder, or a title
 * with accented letters and ß. The last test lists texts that must be refused, among them nesting
 * one level past kMaxCriteriaDepth, and confirms that nesting exactly at the limit parses.
 * ASSERT_TRUE stops a case before an absent criterion would be called, and the streamed criteria
 * text names the failing case.
 */
#include "upnp/search_criteria.h"

#include <gtest/gtest.h>

namespace vidoria {
namespace {

// The video's class extends object.item, so derivedfrom matches it through whole dotted segments
// and in any ASCII case.
TEST(SearchCriteriaTest, TheCriteriaTvsSendMatchAsTheySay) {
  const SearchFields video{"library/all/ab12", "library/all", "Tom & Jerry",
                           "object.item.videoItem"};
  // Its parentID "0" and container class make it the only match for the @parentID and
  // object.container cases.
  const SearchFields folder{"library", "0", "Library", "object.container.storageFolder"};
  struct Case {
    const char* criteria;
    bool video;
    bool folder;
  } cases[] = {
      {"*", true, true},
      {"upnp:class derivedfrom \"object.item.videoItem\"", true, false},
      {"upnp:class derivedfrom \"object.item\"", true, false},
      {"upnp:class derivedfrom \"object.ITEM\"", true, false},
      {"upnp:class derivedfrom \"object.item.video\"", false, false},  // a name, not a prefix
      {"upnp:class derivedfrom \"object.container\"", false, true},
      {"upnp:class = \"object.item.videoItem\"", true, false},
      {"dc:title contains \"jerry\"", true, false},
      {"dc:title doesNotContain \"jerry\"", false, true},
      {"dc:title startsWith \"tom\"", true, false},
      {"dc:title = \"Tom & Jerry\" and upnp:class derivedfrom \"object.item\"", true, false},
      {"(upnp:class derivedfrom \"object.item.audioItem\" or upnp:class derivedfrom "
       "\"object.item.videoItem\") and dc:title contains \"tom\"",
       true, false},
      {"dc:title contains \"lib\" or dc:title contains \"tom\"", true, true},
      {"@parentID = \"0\"", false, true},
      {"@refID exists false", true, true},
      {"@refID exists true", false, false},
      {"dc:title exists true AND upnp:class derivedfrom \"object.item\"", true, false},
      {"upnp:artist contains \"x\"", false, false},  // a property no object here has
      {"dc:title contains \"say \\\"hi\\\"\"", false, false},
  };
  // Each case expects a separate result for the video and for the folder, so one criterion is
  // checked both ways.
  for (const Case& c : cases) {
    const auto criterion = ParseSearchCriteria(c.criteria);
    ASSERT_TRUE(criterion) << c.criteria;
    EXPECT_EQ((*criterion)(video), c.video) << c.criteria;
    EXPECT_EQ((*criterion)(folder), c.folder) << c.criteria;
  }
}

// Folding turns ß into ss, so "STRASSE" matches. "ete" fails because case folding leaves accents
// in place.
TEST(SearchCriteriaTest, TitlesMatchIgnoringCaseBeyondAscii) {
  const SearchFields video{"library/all/cd34", "library/all", "Un été à Straße",
                           "object.item.videoItem"};
  struct Case {
    const char* criteria;
    bool matches;
  } cases[] = {
      {"dc:title contains \"ÉTÉ\"", true},
      {"dc:title contains \"STRASSE\"", true},
      {"dc:title contains \"ete\"", false},  // accents count
      {"dc:title doesNotContain \"ÉTÉ\"", false},
      {"dc:title startsWith \"UN ÉTÉ\"", true},
      {"dc:title startsWith \"été\"", false},
      {"dc:title = \"un été à straße\"", false},  // = is exact
  };
  for (const Case& c : cases) {
    const auto criterion = ParseSearchCriteria(c.criteria);
    ASSERT_TRUE(criterion) << c.criteria;
    EXPECT_EQ((*criterion)(video), c.matches) << c.criteria;
  }
}

TEST(SearchCriteriaTest, WhatIsNoCriteriaIsRefused) {
  // 33 opening parentheses, one more than the parser accepts, around a valid comparison.
  std::string deep(kMaxCriteriaDepth + 1, '(');
  deep += "dc:title = \"a\"" + std::string(kMaxCriteriaDepth + 1, ')');
  // Each text fails in its own way: empty, a property without operator or value, an unterminated
  // or unquoted value, an unknown or ordering operator, unbalanced parentheses, a dangling "and",
  // an unknown joiner, an exists that is not true or false, "*" inside an expression, and a
  // keyword with a non-ASCII letter.
  for (const std::string& text :
       {std::string(""), std::string("dc:title"), std::string("dc:title contains"),
        std::string("dc:title contains \"open"), std::string("dc:title contains jerry"),
        std::string("dc:title ~ \"a\""), std::string("dc:title < \"a\""),
        std::string("(dc:title = \"a\""), std::string("dc:title = \"a\")"),
        std::string("dc:title = \"a\" and"), std::string("dc:title = \"a\" xor @id = \"b\""),
        std::string("@id exists maybe"), std::string("* and *"),
        std::string("@id exi\u017Fts true"),  // keywords are ASCII: no long s for an s
        deep}) {
    EXPECT_FALSE(ParseSearchCriteria(text)) << text;
  }
  // With 32 groups the innermost is entered at depth 31, below the limit, so this parses.
  std::string deepEnough(kMaxCriteriaDepth, '(');
  deepEnough += "dc:title = \"a\"" + std::string(kMaxCriteriaDepth, ')');
  EXPECT_TRUE(ParseSearchCriteria(deepEnough));
}

}  // namespace
}  // namespace vidoria
