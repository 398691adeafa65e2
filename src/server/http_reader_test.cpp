/*
 * Drives HttpReader through a Harness that appends bytes in chosen slices, runs Process after each
 * slice and records every received step with the body bytes taken at that step. The tests then
 * check the parsed ServerRequest, the Outcome Process reported and how many refusals were counted.
 * Where a second request follows, NextRequest lets the reader go on from its buffer. The limit
 * cases count against the Harness defaults of 128000 bytes for a line and 16000 for a header
 * block, and cases that need a clean reader build their own Harness.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "server/http_reader.h"

namespace vidoria {
namespace {

// Feeds bytes to a reader the way a connection does and records every step it reports.
class Harness {
 public:
  // One received callback: the request's flags and contentIn at that moment, plus the body bytes
  // TakeContent handed over, which AllContent joins in order.
  struct Step {
    bool complete;
    bool started;
    int64_t contentIn;
    std::string content;
  };

  // The default limits are the ones RequestLineAndHeaderLimits counts against: 128000 bytes for a
  // line and 16000 for a header block.
  explicit Harness(HttpReaderLimits limits = {128000, 16000, {}}) : reader(limits) {
    callbacks.received = [this] {
      // TakeContent runs at every step, so each Step holds only the body bytes that arrived since
      // the step before it.
      steps.push_back({request.complete, request.started, request.contentIn, reader.TakeContent()});
    };
    callbacks.invalid = [this] { ++invalid; };
  }

  // Appends `bytes` in slices of `slice` bytes, processing after each as receives would.
  HttpReader::Outcome Feed(const std::string& bytes, size_t slice = SIZE_MAX) {
    // With empty `bytes` the loop never runs, and kNeedMore comes back without Process being
    // called; with the default SIZE_MAX slice the first pass takes everything and `at` becomes
    // SIZE_MAX, which ends the loop.
    HttpReader::Outcome outcome = HttpReader::Outcome::kNeedMore;
    for (size_t at = 0; at < bytes.size(); at += slice) {
      reader.Append(std::string_view(bytes).substr(at, slice));
      outcome = reader.Process(request, response, callbacks);
      // Stops at a refusal, so the slices after it are never appended.
      if (outcome == HttpReader::Outcome::kInvalid) break;
    }
    return outcome;
  }
  // The response has left: the next request may be read.
  HttpReader::Outcome NextRequest() {
    // Both records are emptied before the reader is told, then Process runs at once, so bytes
    // already buffered behind the finished request are parsed without another Feed.
    request.Clear();
    response.Clear();
    reader.RequestDone();
    return reader.Process(request, response, callbacks);
  }
  std::string AllContent() const {
    std::string all;
    for (const auto& s : steps) all += s.content;
    return all;
  }

  HttpReader reader;
  HttpReader::Callbacks callbacks;
  ServerRequest request;
  ServerResponse response;
  std::vector<Step> steps;
  int invalid = 0;
};

// Tests on this fixture share one Harness with the default limits and use its members directly.
class ReaderTest : public ::testing::Test, public Harness {};

TEST_F(ReaderTest, RequestWithoutBodyGivesOneCompleteStep) {
  EXPECT_EQ(Feed("GET / HTTP/1.1\r\n\r\n"), HttpReader::Outcome::kBusy);
  ASSERT_EQ(steps.size(), 1u);
  EXPECT_TRUE(steps[0].complete);
  EXPECT_TRUE(steps[0].started) << "Started is true during the first step of a request";
  // Once the step has run, started has fallen again, while active stays set.
  EXPECT_FALSE(request.started);
  EXPECT_EQ(request.Method(), "GET");
  EXPECT_EQ(request.FileName(), "/");
  EXPECT_EQ(request.Query().Text(), "");
  EXPECT_FALSE(request.close);
  EXPECT_TRUE(request.active);
}

TEST_F(ReaderTest, Http10RequestLineIsParsedWithoutDecoding) {
  // The lower-case method comes out upper-cased, path and query keep their %-escapes, and HTTP/1.0
  // sets close.
  Feed("get /a%20b?b=1&c=%41 HTTP/1.0\r\n\r\n");
  EXPECT_EQ(request.Method(), "GET");
  EXPECT_EQ(request.FileName(), "/a%20b");
  EXPECT_EQ(request.Query().Text(), "b=1&c=%41");
  EXPECT_TRUE(request.close);
}

TEST_F(ReaderTest, HeaderFieldsAreParsed) {
  Feed(
      "GET / HTTP/1.1\r\nHost: one\r\nhost: two\r\nCookie: a=1\r\nCOOKIE: b=2\r\n"
      "Connection: Close\r\nno colon line\r\nX-Pad:   spaced value  \r\n\r\n");
  // The second Host line replaces the first, the cookie lines are joined with ';' and no space,
  // the line without a colon is skipped, and "Close" in any case sets close.
  EXPECT_EQ(request.Host(), "two");
  EXPECT_EQ(request.Value("COOKIE"), "a=1;b=2");
  EXPECT_EQ(request.Cookie().Value("b"), "2");
  EXPECT_TRUE(request.close);
  EXPECT_EQ(request.Value("x-pad"), "spaced value");
}

TEST_F(ReaderTest, RequestLineAndHeaderLimits) {
  struct Case {
    const char* name;
    std::string bytes;
    bool invalid;
  };
  const std::string get = "GET /";
  auto line = [&](size_t length) {  // a request line of exactly `length` bytes
    const std::string tail = " HTTP/1.1";
    // For length 128000: 5 bytes of "GET /", 127986 'a's and the 9 bytes of " HTTP/1.1", followed
    // by CR LF.
    return get + std::string(length - get.size() - tail.size(), 'a') + tail + "\r\n";
  };
  auto header = [&](size_t blockLength) {  // a header block whose CR LF CR LF starts at byte n
    const std::string start = "X: ";
    // For n = 16000: "X: " plus 15996 'b's makes 15999 bytes after the 22-byte request line, so
    // the CR LF CR LF begins at the block's 16000th byte.
    return line(20) + start + std::string(blockLength - 1 - start.size(), 'b') + "\r\n\r\n";
  };
  // Each limit is tried on both sides: a line or block ending within it passes, and bytes without
  // an end are waited for up to limit + 2 for a line or limit + 4 for a header, one byte more is
  // refused.
  const Case cases[] = {
      {"request line of 128000 bytes", line(128000) + "\r\n", false},
      {"request line of 128001 bytes", line(128001) + "\r\n", true},
      {"128002 bytes without a line end wait", std::string(128002, 'x'), false},
      {"128003 bytes without a line end", std::string(128003, 'x'), true},
      {"header end starting at byte 16000", header(16000), false},
      {"header end starting at byte 16001", header(16001), true},
      {"16004 header bytes without an end wait", line(20) + std::string(16004, 'h'), false},
      {"16005 header bytes without an end", line(20) + std::string(16005, 'h'), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh Harness per case keeps refusals and buffered bytes from carrying over; the
    // 64240-byte slices spread the longer inputs over several Process calls.
    Harness fresh;
    fresh.Feed(c.bytes, 64240);
    EXPECT_EQ(fresh.invalid, c.invalid ? 1 : 0);
  }
}

TEST_F(ReaderTest, MalformedRequestLinesAreInvalidWithTheOffendingText) {
  struct Case {
    std::string line;
    std::string fileName;
  };
  const Case cases[] = {
      {"GET /x", "GET /x"},  // no protocol
      {"GET /x FTP/1.0", "GET /x FTP/1.0"},
      {"GET HTTP/1.1", "HTTP/1.1"},  // no second space
      {"GET /x HTTP/", ""},          // protocol has its slash but nothing else: still valid
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    Harness fresh;
    fresh.Feed(c.line + "\r\n\r\n");
    // An empty fileName marks a line that must be accepted; otherwise FileName must hold the text
    // the case names once the line is refused.
    if (c.fileName.empty()) {
      EXPECT_EQ(fresh.invalid, 0);
    } else {
      EXPECT_EQ(fresh.invalid, 1);
      EXPECT_EQ(fresh.request.FileName(), c.fileName);
    }
  }
}

// A refused request ends the reading: the connection is closing, and bytes behind the refused
// ones (a request pipelined after it, or whatever follows a broken chunk) must not be taken for
// a request of their own, even after the refusal's answer left.
TEST_F(ReaderTest, NothingIsReadAfterARefusal) {
  const std::string next = "GET /next HTTP/1.1\r\n\r\n";
  const std::string refused[] = {
      "GET /x FTP/1.0\r\n\r\n",
      "POST /x HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n" + std::string(128010, '1'),
  };
  for (const std::string& bytes : refused) {
    SCOPED_TRACE(bytes.substr(0, 20));
    Harness fresh;
    EXPECT_EQ(fresh.Feed(bytes), HttpReader::Outcome::kInvalid);
    // Later bytes, and the next request after the answer left, still get kInvalid, while invalid
    // stays at 1: the refusal is reported once.
    EXPECT_EQ(fresh.Feed(next), HttpReader::Outcome::kInvalid);
    EXPECT_EQ(fresh.NextRequest(), HttpReader::Outcome::kInvalid);
    EXPECT_EQ(fresh.invalid, 1);
    // Steps may be empty when the request line itself is refused, but none may be a complete one.
    EXPECT_TRUE(fresh.steps.empty() || !fresh.steps.back().complete);
  }
}

TEST_F(ReaderTest, BareLineFeedsNeverEndARequestLine) {
  // LF alone is not taken as a line end, so the reader keeps waiting instead of refusing.
  EXPECT_EQ(Feed("GET / HTTP/1.1\n\n"), HttpReader::Outcome::kNeedMore);
  EXPECT_TRUE(steps.empty());
  EXPECT_EQ(invalid, 0);
}

TEST_F(ReaderTest, BodyArrivesInStepsAfterTheHeader) {
  // Three Feeds give three steps: the header step with no body yet, then one step per slice of
  // body.
  Feed("POST /f HTTP/1.1\r\nContent-Length: 10\r\n\r\n");
  Feed("0123");
  Feed("456789");
  ASSERT_EQ(steps.size(), 3u);
  EXPECT_EQ(steps[0].contentIn, 0);
  EXPECT_FALSE(steps[0].complete);
  EXPECT_TRUE(steps[0].started);
  EXPECT_EQ(steps[1].content, "0123");
  EXPECT_FALSE(steps[1].started);
  EXPECT_TRUE(steps[2].complete);
  EXPECT_EQ(steps[2].contentIn, 10);
  EXPECT_EQ(AllContent(), "0123456789");
}

TEST_F(ReaderTest, BytesBeyondTheAnnouncedBodyStartTheNextRequest) {
  // The 3 announced bytes end the body; the GET behind them stays buffered, as DataPending shows,
  // and the request still reads /a until NextRequest.
  EXPECT_EQ(Feed("POST /a HTTP/1.1\r\nContent-Length: 3\r\n\r\nabcGET /b HTTP/1.1\r\n\r\n"),
            HttpReader::Outcome::kBusy);
  EXPECT_EQ(AllContent(), "abc");
  EXPECT_TRUE(reader.DataPending());
  EXPECT_EQ(request.FileName(), "/a");
  EXPECT_EQ(NextRequest(), HttpReader::Outcome::kBusy);
  EXPECT_EQ(request.FileName(), "/b");
  EXPECT_EQ(request.Method(), "GET");
}

TEST_F(ReaderTest, ChunkedBodyInAnySlicing) {
  const std::string request =
      "POST /c HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n"
      "5\r\nhello\r\nA\r\n0123456789\r\n0\r\n\r\n"
      "GET /next HTTP/1.1\r\n\r\n";
  // Whole, 7-byte and 1-byte slices cut the size lines, the data and the final empty chunk at
  // different points; contentIn must be 5 + 0xA = 15 each time.
  for (size_t slice : {SIZE_MAX, size_t{7}, size_t{1}}) {
    SCOPED_TRACE(slice);
    Harness fresh;
    fresh.Feed(request, slice);
    EXPECT_EQ(fresh.AllContent(), "hello0123456789");
    EXPECT_EQ(fresh.request.contentIn, 15);
    EXPECT_TRUE(fresh.request.complete);
    EXPECT_TRUE(fresh.steps.back().complete);
    EXPECT_EQ(fresh.NextRequest(), HttpReader::Outcome::kBusy);
    EXPECT_EQ(fresh.request.FileName(), "/next");
  }
}

TEST_F(ReaderTest, ChunkSizesReadOddDigitsAsZeroAndSaturate) {
  // "1x" reads as 0x10; an extension after ';' counts as zero digits too.
  Feed("POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n1x\r\n" + std::string(16, 'q') +
       "\r\n0\r\n\r\n");
  // So exactly the 16 bytes after "1x" form the chunk's data.
  EXPECT_EQ(AllContent(), std::string(16, 'q'));
  Harness huge;
  // 24 hex digits hold more than 64 bits; the size must still exceed the two bytes sent, so they
  // arrive as content and the request stays incomplete.
  huge.Feed("POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\nFFFFFFFFFFFFFFFFFFFFFFFF\r\nab");
  EXPECT_EQ(huge.AllContent(), "ab");
  EXPECT_FALSE(huge.request.complete);
}

TEST_F(ReaderTest, ContentLengthThatIsNoNumberMeansNoBody) {
  EXPECT_EQ(Feed("POST / HTTP/1.1\r\nContent-Length: ten\r\n\r\n"), HttpReader::Outcome::kBusy);
  EXPECT_TRUE(request.complete);
  // HttpHeader::ContentLength throws for an entry of "ten", so reading 0 here requires the reader
  // to leave no such text in the entry.
  EXPECT_EQ(request.ContentLength(), 0);
}

}  // namespace
}  // namespace vidoria

namespace vidoria {
namespace {

// The line limit of 100 also holds for a chunk size line: 200 digits are refused with or without
// CR LF, whether they arrive at once, in 64-byte slices or byte by byte, so the length is counted
// across Process calls.
TEST(HttpReaderLimitsTest, ChunkSizeLineIsHeldToTheLimitHoweverItIsSplit) {
  const std::string header = "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n";
  const std::string longLine(200, '1');
  for (size_t slice : {SIZE_MAX, size_t{64}, size_t{1}}) {
    for (const std::string& tail : {longLine, longLine + "\r\n"}) {
      SCOPED_TRACE(std::to_string(slice) + (tail.ends_with("\r\n") ? " ended" : " open"));
      Harness reader(HttpReaderLimits{100, 16000, {}});
      // One valid chunk comes first, so the long line is a later chunk size line and not the
      // first.
      reader.Feed(header + "1\r\na\r\n");
      EXPECT_EQ(reader.Feed(tail, slice), HttpReader::Outcome::kInvalid);
      EXPECT_EQ(reader.invalid, 1);
    }
  }
}

}  // namespace
}  // namespace vidoria
