/*
 * Tests the header records through their public methods: how HttpHeader matches, stores, empties
 * and writes entries, reads Content-Length and parses header text; how request and response
 * cookies are joined and written; the response's status line and Clear; and the request's method,
 * file name, raw path, URI, split path, Clear and ApplyFixup. It also tests Info fields, their
 * conversions between text, Boolean and 64-bit number, and their EConvertError messages. Each case
 * builds a fresh record, so no state passes between cases.
 */
#include "server/http_records.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "server/info.h"

namespace vidoria {
namespace {

// --- Header values, shared by both records ---

TEST(HttpRecordsTest, NameKeepsFirstSpellingAndMatchesAnyCase) {
  ServerResponse response;
  response.SetValue("Content-Range", "bytes 0-1/10");
  EXPECT_EQ(response.Value("CONTENT-RANGE"), "bytes 0-1/10");
  // This spelling replaces the text only: the line keeps "Content-Range" as first added.
  response.SetValue("content-range", "bytes 2-3/10");
  EXPECT_EQ(response.HeaderText(), "Content-Range: bytes 2-3/10\r\n");
  EXPECT_EQ(response.EntryText("Content-range"), "bytes 2-3/10");
  EXPECT_EQ(response.EntryText("Content-Type"), "");
}

TEST(HttpRecordsTest, AccessorsWriteUpperCaseNamesUnlessSpelledBefore) {
  ServerResponse response;
  // The accessors pass upper-case names, so a fresh record writes those; a name first spelled by
  // parsed text keeps that spelling when SetContentLength later replaces it.
  response.SetContentType("video/mp4");
  response.SetContentLength(500);
  response.SetValue("Location", "/x");
  EXPECT_EQ(response.HeaderText(),
            "CONTENT-TYPE: video/mp4\r\nCONTENT-LENGTH: 500\r\nLocation: /x\r\n");

  ServerResponse spelled;
  spelled.SetHeaderText("Content-Length: 5\r\n");
  spelled.SetContentLength(7);
  EXPECT_EQ(spelled.HeaderText(), "Content-Length: 7\r\n");
}

TEST(HttpRecordsTest, EmptiedEntryLeavesHeaderTextButKeepsItsPlace) {
  ServerResponse response;
  response.SetValue("Content-Range", "bytes 0-1/10");
  response.SetValue("Location", "/a");
  // Setting "" keeps the slot: the line drops out of the text, and refilling it under another case
  // brings it back in its first position and spelling.
  response.SetValue("Content-Range", "");
  EXPECT_EQ(response.HeaderText(), "Location: /a\r\n");
  EXPECT_EQ(response.Value("Content-Range"), "");
  response.SetValue("CONTENT-RANGE", "bytes 4-5/10");
  EXPECT_EQ(response.HeaderText(), "Content-Range: bytes 4-5/10\r\nLocation: /a\r\n");
}

TEST(HttpRecordsTest, ContentLength) {
  struct Case {
    std::optional<std::string> entry;  // nullopt: no entry at all
    int64_t length;
    bool has;
  };
  // Empty and blank-only entries both read 0 and count as absent; 9000000000 checks a length
  // beyond 32 bits.
  const Case cases[] = {
      {std::nullopt, 0, false},         {"", 0, false}, {" \t", 0, false}, {"  42 \t", 42, true},
      {"9000000000", 9000000000, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry.value_or("(absent)"));
    ServerRequest request;
    if (c.entry) request.SetValue("Content-Length", *c.entry);
    EXPECT_EQ(request.ContentLength(), c.length);
    EXPECT_EQ(request.HasContentLength(), c.has);
  }
  // A record is cleared and filled again for every request, its entries in another order.
  ServerResponse reused;
  // Content-Length is entry 0 here and entry 2 after Clear, so the cached index must follow the
  // new order.
  reused.SetHeaderText("Content-Length: 10\r\nDate: x\r\n");
  reused.Clear();
  reused.SetHeaderText("Date: y\r\nServer: z\r\ncontent-length: 33\r\n");
  EXPECT_EQ(reused.ContentLength(), 33);
  reused.SetValue("Date", "w");
  reused.SetContentLength(34);
  EXPECT_EQ(reused.ContentLength(), 34);
  // SetContentLength replaced the existing entry and kept its lower-case spelling.
  EXPECT_EQ(reused.HeaderText(), "Date: w\r\nServer: z\r\ncontent-length: 34\r\n");
  reused.SetValue("Content-Length", "");
  EXPECT_EQ(reused.ContentLength(), 0);
  EXPECT_FALSE(reused.HasContentLength());
  // Trailing letters, no digits at all, an inner space and a value beyond int64_t must each throw.
  for (const char* bad : {"12abc", "abc", "1 2", "99999999999999999999"}) {
    ServerRequest request;
    request.SetValue("CONTENT-LENGTH", bad);
    EXPECT_THROW(request.ContentLength(), EConvertError) << bad;
  }
}

TEST(HttpRecordsTest, SetHeaderTextParsesLines) {
  // Each pair holds an input text and the HeaderText it must give, showing lines rewritten with CR
  // LF, trimmed values and where parsing stops.
  const std::pair<const char*, const char*> cases[] = {
      {"A: 1\r\nB: 2\r\n", "A: 1\r\nB: 2\r\n"},
      {"A: 1\nB: 2", "A: 1\r\nB: 2\r\n"},
      // A bare LF ends the header; an empty CR LF line is merely skipped.
      {"A: 1\n\nB: 2\n", "A: 1\r\n"},
      {"A: 1\r\n\r\nB: 2\r\n", "A: 1\r\nB: 2\r\n"},
      {"junk line\r\nA:  spaced \t\r\n", "A: spaced\r\n"},
      {"  X-Name :v: w\r\n", "X-Name: v: w\r\n"},
      {": nameless\r\nA: 1\r\n", "A: 1\r\n"},
  };
  for (const auto& [text, header] : cases) {
    SCOPED_TRACE(text);
    ServerRequest request;
    request.SetHeaderText(text);
    EXPECT_EQ(request.HeaderText(), header);
  }
}

TEST(HttpRecordsTest, TwoHostLinesKeepTheLast) {
  ServerRequest request;
  // Host reads through Value, so it gets the replaced entry's text.
  request.SetHeaderText("Host: first.example\r\nHost: second.example\r\n");
  EXPECT_EQ(request.Host(), "second.example");
}

// --- Cookies ---

TEST(HttpRecordsTest, RequestCookieLinesAreJoinedAndSplitAtSemicolons) {
  ServerRequest request;
  // Both cookie lines, spelled differently, go to the same list.
  request.SetHeaderText("Cookie: a=1; b=2\r\nCOOKIE: c=3\r\n");
  EXPECT_EQ(request.Value("cookie"), "a=1; b=2;c=3");
  EXPECT_EQ(request.EntryText("cookie"), "");  // the list, not an entry
  EXPECT_EQ(request.Cookie().Value("b"), "2");
  EXPECT_EQ(request.Cookie().Value("c"), "3");
  // Written back as one COOKIE line per cookie, in the record's own spelling, not the one
  // received.
  EXPECT_EQ(request.HeaderText(), "COOKIE: a=1\r\nCOOKIE: b=2\r\nCOOKIE: c=3\r\n");
}

TEST(HttpRecordsTest, CookieValueWithAmpersandDoesNotHideLaterCookies) {
  ServerRequest request;
  // The list splits at ';', so "x&y" stays one value and the session cookie after it is still
  // found.
  request.SetValue("COOKIE", "prefs=x&y; session={ID}");
  EXPECT_EQ(request.Cookie().Value("prefs"), "x&y");
  EXPECT_EQ(request.Cookie().Value("session"), "{ID}");
}

TEST(HttpRecordsTest, ResponseCookieComesAfterAllOtherLines) {
  ServerResponse response;
  // Set before the other lines, yet written after all of them.
  response.Cookie().SetValue("session", "ID");
  response.SetValue("Location", "/");
  response.SetContentLength(0);
  EXPECT_EQ(response.HeaderText(),
            "Location: /\r\nCONTENT-LENGTH: 0\r\nSET-COOKIE: session=ID\r\n");
}

// --- Response ---

TEST(ServerResponseTest, SetHeaderTextReadsStatusLine) {
  struct Case {
    const char* text;
    int code;
    const char* status;
    const char* header;
  };
  // Upper- and lower-case prefixes, LF-only lines, a status line with no header lines, unreadable
  // codes and lines that only contain HTTP/ further in.
  const Case cases[] = {
      {"HTTP/1.1 404 Not Found\r\nX-A: 1\r\n", 404, "Not Found", "X-A: 1\r\n"},
      {"http/1.0 301 Moved Permanently\nLocation: /x\n", 301, "Moved Permanently",
       "Location: /x\r\n"},
      {"HTTPS/1.1 206 Partial Content", 206, "Partial Content", ""},
      // A colon in the status text must not turn the status line into a header line.
      {"HTTP/1.1 500 Error: disk full\r\n", 500, "Error: disk full", ""},
      {"HTTP/1.1 204\r\n", 204, "", ""},
      // Without a readable code nothing of the line is taken, but the old status is gone.
      {"HTTP/1.1 abc Bad\r\nX-A: 1\r\n", 0, "", "X-A: 1\r\n"},
      {"HTTP/1.1 -5 Bad\r\n", 0, "", ""},
      {"HTTP/1.1\r\n", 0, "", ""},
      // No status line: the status is left as it was.
      {"X-A: 1\r\n", 200, "OK", "X-A: 1\r\n"},
      {" HTTP/1.1 404 Not Found\r\n", 200, "OK", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // A fresh response starts at 200 OK, which the cases without a status line expect unchanged;
    // the line with a leading space is no status line and, having a colon only after the code, is
    // taken as a header named " HTTP/1.1 404 Not Found"?
    ServerResponse response;
    response.SetHeaderText(c.text);
    EXPECT_EQ(response.statusCode, c.code);
    EXPECT_EQ(response.statusText, c.status);
    EXPECT_EQ(response.HeaderText(), c.header);
  }
}

TEST(ServerResponseTest, ClearRestoresDefaults) {
  ServerResponse response;
  // Every field Clear restores is first moved away from its default.
  response.Status(206, "Partial Content");
  response.phase = ServerResponse::Phase::kSent;
  response.sendContent = false;
  response.contentOut = 77;
  response.SetContentLength(77);
  response.Cookie().SetValue("session", "ID");

  response.Clear();
  EXPECT_EQ(response.statusCode, 200);
  EXPECT_EQ(response.statusText, "OK");
  EXPECT_EQ(response.phase, ServerResponse::Phase::kNone);
  EXPECT_TRUE(response.sendContent);
  EXPECT_EQ(response.contentOut, 0);
  // Both the length entry and the cookie line are gone.
  EXPECT_EQ(response.HeaderText(), "");
  EXPECT_FALSE(response.HasContentLength());
}

// --- Request ---

TEST(ServerRequestTest, MethodIsStoredUpperCase) {
  ServerRequest request;
  request.SetMethod("get");
  EXPECT_EQ(request.Method(), "GET");
}

TEST(ServerRequestTest, FileNameEqualToRawPathCarriesItAlong) {
  ServerRequest request;
  request.SetFileName("/list&movies");  // on a cleared request both are ""
  EXPECT_EQ(request.RawPath(), "/list&movies");
  // Still equal to the raw path, so both move to the new name.
  request.SetFileName("/list&shows");
  EXPECT_EQ(request.URI(), "/list&shows");

  // Once the raw path differs, URI keeps showing it while FileName changes.
  request.SetRawPath("/sent");
  request.SetFileName("/rewritten");
  EXPECT_EQ(request.FileName(), "/rewritten");
  EXPECT_EQ(request.URI(), "/sent");
}

TEST(ServerRequestTest, URIAddsQueryOnlyWhenNotEmpty) {
  ServerRequest request;
  request.SetFileName("/a");
  EXPECT_EQ(request.URI(), "/a");
  // An empty query list adds nothing, as no list does; "x=1&y" is appended as its text after '?'.
  request.Query().SetText("");
  EXPECT_EQ(request.URI(), "/a");
  request.Query().SetText("x=1&y");
  EXPECT_EQ(request.URI(), "/a?x=1&y");
}

TEST(ServerRequestTest, FilePathFollowsFileName) {
  ServerRequest request;
  // The empty parts from '//' and the trailing '/' are dropped.
  request.SetFileName("/movies//Holiday.mp4/");
  EXPECT_EQ(request.FilePath(), (std::vector<std::string>{"movies", "Holiday.mp4"}));
  // A new name rebuilds the split path that was already made.
  request.SetFileName("/kavra");
  EXPECT_EQ(request.FilePath(), (std::vector<std::string>{"kavra"}));
}

TEST(ServerRequestTest, ClearEmptiesEverythingButActive) {
  ServerRequest request;
  request.SetMethod("POST");
  request.SetFileName("/login");
  request.SetHeaderText("Host: h\r\nCookie: session=ID\r\n");
  request.GetInfo().SetLargeIntField("from", 5);
  request.Query().SetText("a=1");
  request.Params().SetText("user=u");
  ASSERT_EQ(request.FilePath().size(), 1u);
  // Every flag is set so the checks below show Clear resets all but active.
  request.close = request.started = request.active = request.complete = request.accepted = true;
  request.contentIn = 9;

  request.Clear();
  EXPECT_EQ(request.Method(), "");
  EXPECT_EQ(request.FileName(), "");
  // URI is empty because the raw path was cleared as well.
  EXPECT_EQ(request.URI(), "");
  EXPECT_EQ(request.HeaderText(), "");
  // Cookie() and GetInfo() after Clear make fresh empty objects.
  EXPECT_EQ(request.Cookie().Value("session"), "");
  EXPECT_FALSE(request.GetInfo().Has("from"));
  EXPECT_EQ(request.Params().Value("user"), "");
  EXPECT_TRUE(request.FilePath().empty());
  EXPECT_FALSE(request.close || request.started || request.complete || request.accepted);
  EXPECT_EQ(request.contentIn, 0);
  EXPECT_TRUE(request.active);

  // The cleared request takes its next path as both FileName and raw path again.
  request.SetFileName("/next");
  EXPECT_EQ(request.URI(), "/next");
}

TEST(ServerRequestTest, ParamsAreNotDecoded) {
  ServerRequest request;
  // Params keep their text as given: neither '+' nor %-escapes are decoded.
  request.Params().AddText("user=a+b&pass=x%40y");
  EXPECT_EQ(request.Params().Value("user"), "a+b");
  EXPECT_EQ(request.Params().Value("pass"), "x%40y");
}

TEST(ServerRequestTest, ApplyFixup) {
  struct Case {
    const char* label;
    ServerRequestFixup fixup;
    const char* fileName;
    const char* query;
    const char* wantFileName;
    const char* wantQuery;
  };
  // Each flag is tried alone and in pairs; the removePrefix cases show the minimum length, the
  // scheme matched in any case, a host without a path and schemes other than http and https, and
  // "decode" shows an incomplete escape kept.
  const Case cases[] = {
      {"no flags", {}, "http://h/%61", "x=%41", "http://h/%61", "x=%41"},
      {"prefix", {.removePrefix = true}, "http://host/x/y", "", "/x/y", ""},
      {"prefix any case", {.removePrefix = true}, "hTTpS://host:80/p", "", "/p", ""},
      {"prefix host only", {.removePrefix = true}, "https://host", "", "", ""},
      {"prefix too short", {.removePrefix = true}, "http://h", "", "http://h", ""},
      {"prefix not at start", {.removePrefix = true}, "/http://h/x", "", "/http://h/x", ""},
      {"other scheme", {.removePrefix = true}, "ftp://host/x", "", "ftp://host/x", ""},
      {"decode", {.decodeFileName = true}, "/a%20b%2", "", "/a b%2", ""},
      // The prefix is looked for before decoding, so an encoded one stays.
      {"prefix before decode",
       {.removePrefix = true, .decodeFileName = true},
       "http%3A%2F%2Fh%2Fx",
       "",
       "http://h/x",
       ""},
      // Upper-casing comes after decoding, so decoded letters are upper-cased too.
      {"upper after decode",
       {.decodeFileName = true, .upperCaseFileName = true},
       "/list%26m%6fvies",
       "",
       "/LIST&MOVIES",
       ""},
      {"prefix, then upper-cased",
       {.removePrefix = true, .upperCaseFileName = true},
       "http://host/a/b%41",
       "",
       "/A/B%41",
       ""},
      {"query pairs", {.decodeQuery = true}, "/", "a%20b=c%26d&e=%41", "/", "a b=c&d&e=A"},
      {"query without pairs", {.decodeQuery = true}, "/", "hello%20world", "/", "hello world"},
      {"query left alone", {.decodeFileName = true}, "/", "e=%41", "/", "e=%41"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ServerRequest request;
    // On a fresh request this also sets the raw path, as the reader does.
    request.SetFileName(c.fileName);
    request.Query().SetText(c.query);
    request.ApplyFixup(c.fixup);
    EXPECT_EQ(request.FileName(), c.wantFileName);
    EXPECT_EQ(request.Query().Text(), c.wantQuery);
  }
}

TEST(ServerRequestTest, FixupKeepsRawPathAndRebuildsFilePath) {
  ServerRequest request;
  request.SetFileName("http://host/a%2Fb");
  // Three parts before the fixup: "http:", "host" and "a%2Fb".
  ASSERT_EQ(request.FilePath().size(), 3u);
  request.ApplyFixup({.removePrefix = true, .decodeFileName = true});
  EXPECT_EQ(request.FileName(), "/a/b");
  EXPECT_EQ(request.FilePath(), (std::vector<std::string>{"a", "b"}));
  // URI still shows the raw path as it was sent.
  EXPECT_EQ(request.URI(), "http://host/a%2Fb");
}

TEST(ServerRequestTest, DecodedQueryReadsDecodedValues) {
  ServerRequest request;
  request.Query().SetText("name=Holiday%20Movie");
  request.ApplyFixup({.decodeQuery = true});
  // Value reads the decoded pair, not the escaped text.
  EXPECT_EQ(request.Query().Value("name"), "Holiday Movie");
}

// --- Info ---

struct InfoCase {
  // One stored value and what every reader must give for it: the text form, and the Boolean and
  // number forms, or nullopt where reading must throw.
  const char* label;
  Info::Value stored;
  std::string text;
  std::optional<bool> boolean;  // nullopt: EConvertError
  std::optional<int64_t> number;
};

// Stores under "f" through the setter for the kind the variant holds; the reads use "F" to check
// that names match in any case.
void Store(Info& info, const Info::Value& value) {
  if (auto* s = std::get_if<std::string>(&value)) info.SetTextField("f", *s);
  if (auto* b = std::get_if<bool>(&value)) info.SetBooleanField("f", *b);
  if (auto* n = std::get_if<int64_t>(&value)) info.SetLargeIntField("f", *n);
}

TEST(InfoTest, ConvertsBetweenKinds) {
  // Text reads as a number only when it is wholly digits with an optional '-', and as a Boolean
  // only from true or false in any case; a Boolean reads as True/False and 1/0, and any nonzero
  // number reads as true.
  const InfoCase cases[] = {
      {"decimal text", std::string("123"), "123", std::nullopt, 123},
      {"negative text", std::string("-5"), "-5", std::nullopt, -5},
      {"true text", std::string("tRUE"), "tRUE", true, std::nullopt},
      {"false text", std::string("False"), "False", false, std::nullopt},
      {"empty text", std::string(""), "", std::nullopt, std::nullopt},
      {"padded number", std::string(" 12"), " 12", std::nullopt, std::nullopt},
      {"trailing junk", std::string("12x"), "12x", std::nullopt, std::nullopt},
      {"too large", std::string("99999999999999999999"), "99999999999999999999", std::nullopt,
       std::nullopt},
      {"true", true, "True", true, 1},
      {"false", false, "False", false, 0},
      {"zero", int64_t{0}, "0", false, 0},
      {"negative", int64_t{-7}, "-7", true, -7},
      {"large", int64_t{9000000000}, "9000000000", true, 9000000000},
  };
  for (const InfoCase& c : cases) {
    SCOPED_TRACE(c.label);
    Info info;
    Store(info, c.stored);
    EXPECT_EQ(info.TextField("F"), c.text);
    std::string appended = "/";
    // The text is appended after what `appended` already holds.
    info.AppendTextField("f", appended);
    EXPECT_EQ(appended, "/" + std::string(c.text));
    if (c.boolean) {
      EXPECT_EQ(info.BooleanField("F"), *c.boolean);
    } else {
      EXPECT_THROW(info.BooleanField("F"), EConvertError);
    }
    if (c.number) {
      EXPECT_EQ(info.LargeIntField("F"), *c.number);
    } else {
      EXPECT_THROW(info.LargeIntField("F"), EConvertError);
    }
  }
}

// The messages name the stored kind and the kind asked for, and ClassName gives the exception's
// class name.
TEST(InfoTest, ConversionErrorsNameTheKinds) {
  Info info;
  info.SetTextField("fname", "Holiday.mp4");
  try {
    info.LargeIntField("fname");
    FAIL() << "no exception";
  } catch (const EConvertError& e) {
    EXPECT_STREQ(e.what(), "Can not convert AnsiString to LargeInt.");
    EXPECT_STREQ(e.ClassName(), "EConvertError");
  }
  try {
    info.BooleanField("fname");
    FAIL() << "no exception";
  } catch (const EConvertError& e) {
    EXPECT_STREQ(e.what(), "Can not convert AnsiString to Boolean.");
  }
}

// Reading a missing field never throws: it gives "", false or 0, and appending adds nothing.
TEST(InfoTest, AbsentFieldsReadEmpty) {
  Info info;
  EXPECT_EQ(info.TextField("x"), "");
  std::string appended = "kept";
  info.AppendTextField("x", appended);
  EXPECT_EQ(appended, "kept");
  EXPECT_FALSE(info.BooleanField("x"));
  EXPECT_EQ(info.LargeIntField("x"), 0);
  EXPECT_FALSE(info.Has("x"));
}

TEST(InfoTest, SetReplacesValueAndKindOfSameNameInAnyCase) {
  Info info;
  info.SetTextField("From", "start");
  // Same name in another case and of another kind: the field is replaced, not added.
  info.SetLargeIntField("FROM", 5);
  EXPECT_EQ(info.Count(), 1u);
  EXPECT_EQ(info.LargeIntField("from"), 5);
  info.Remove("fRoM");
  EXPECT_FALSE(info.Has("from"));
  EXPECT_EQ(info.Count(), 0u);
}

TEST(InfoTest, FieldWithoutNameIsRefused) {
  Info info;
  // Every setter refuses an empty name with the same EConvertError, and nothing is stored.
  const char* message = "TRecord.SetObject: Fields without a name not allowed.";
  EXPECT_THROW(
      {
        try {
          info.SetTextField("", "x");
        } catch (const EConvertError& e) {
          EXPECT_STREQ(e.what(), message);
          // Rethrown so EXPECT_THROW still sees the exception after its message was checked.
          throw;
        }
      },
      EConvertError);
  EXPECT_THROW(info.SetBooleanField("", true), EConvertError);
  EXPECT_THROW(info.SetLargeIntField("", 1), EConvertError);
  EXPECT_EQ(info.Count(), 0u);
}

}  // namespace
}  // namespace vidoria
