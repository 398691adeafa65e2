/*
 * Turns the bytes of one connection into a request record: the request line, the header block,
 * then a body sized by Content-Length or sent in chunks. Process drives a stage machine over an
 * input buffer. It drops each part from the front of the buffer once it is parsed, and it returns
 * as soon as it needs more bytes, has a complete request, or refuses one. Body bytes pile up in a
 * separate string that TakeContent hands out. RequestDone clears the per-request state so that the
 * next request line can be read.
 */
#include "server/http_reader.h"

#include <algorithm>
#include <cctype>
#include <limits>

#include "server/text.h"

namespace vidoria {

namespace {

constexpr std::string_view kCrLf = "\r\n";

// Chunk sizes are read right to left; anything that is not a hex digit counts as a zero digit.
// Absurd lengths saturate instead of overflowing.
int64_t ChunkSize(std::string_view text) {
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  int64_t value = 0, weight = 1;
  bool weightOverflow = false;
  // Example: "1A" gives A×1 + 1×16 = 26; digits are weighted 1, 16, 256 and so on, from the right.
  for (size_t i = text.size(); i-- > 0;) {
    const char c = text[i];
    int64_t digit = 0;
    if (c >= '1' && c <= '9') digit = c - '0';
    if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    if (digit != 0) {
      int64_t term;
      if (weightOverflow || __builtin_mul_overflow(digit, weight, &term) ||
          __builtin_add_overflow(value, term, &value)) {
        return kMax;
      }
    }
    // The weight overflows after the sixteenth digit from the right, so zeros may lead a longer
    // size but any other digit further left saturates to kMax.
    if (!weightOverflow && __builtin_mul_overflow(weight, int64_t{16}, &weight)) {
      weightOverflow = true;
    }
  }
  return value;
}

// Returns 0 for an empty text, a lone sign, any non-digit, or a value too large for int64; "-12"
// gives -12.
int64_t DecimalOrZero(std::string_view text) {
  text = TrimControl(text);
  if (text.empty()) return 0;
  bool negative = false;
  size_t i = 0;
  if (text[0] == '-' || text[0] == '+') {
    negative = text[0] == '-';
    i = 1;
  }
  if (i == text.size()) return 0;
  int64_t value = 0;
  for (; i < text.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(text[i]))) return 0;
    const int digit = text[i] - '0';
    // Tests before multiplying, so value*10+digit can never pass the int64 maximum.
    if (value > (std::numeric_limits<int64_t>::max() - digit) / 10) return 0;
    value = value * 10 + digit;
  }
  return negative ? -value : value;
}

}  // namespace

size_t HttpReader::Find(std::string_view needle) {
  // Bytes already searched need not be searched again when a line arrives one packet at a time.
  const size_t overlap = needle.size() - 1;
  // Starts needle.size()-1 bytes before the searched end, so a needle that began in the last
  // packet and ends in the new one is still found.
  const size_t from = searched_ > overlap ? searched_ - overlap : 0;
  const size_t at = input_.find(needle, from);
  // After a hit, nothing is known to be free of the needle, so the next search starts again from
  // 0.
  searched_ = at == std::string::npos ? input_.size() : 0;
  return at;
}

void HttpReader::Consume(size_t count) {
  input_.erase(0, count);
  searched_ = 0;
}

// Loops until the buffer is empty or a stage has to stop. Each pass may finish the request line,
// the header and one body step in turn.
HttpReader::Outcome HttpReader::Process(ServerRequest& request, ServerResponse& response,
                                        const Callbacks& callbacks) {
  // The next request waits until the response to this one has left (RequestDone).
  if (request.complete) {
    if (!input_.empty()) dataPending_ = true;
    return Outcome::kBusy;
  }
  if (stage_ == Stage::kRefused) return Outcome::kInvalid;
  while (!input_.empty()) {
    if (stage_ == Stage::kRequestLine) {
      // A line longer than the limit is refused as soon as it is, ended or not.
      const size_t crlf = Find(kCrLf);
      const size_t max = limits_.maxRequestSize;
      // With maxRequestSize 8, an unended buffer of 11 bytes is refused, because 2 bytes are
      // allowed for a CR LF that has not yet arrived; an ended line of 9 bytes is refused too.
      if (max > 0 && (crlf == std::string::npos ? input_.size() > max + 2 : crlf > max)) {
        Invalid(request, input_, callbacks);
        return Outcome::kInvalid;
      }
      if (crlf != std::string::npos && !ParseRequestLine(request, response, crlf)) {
        Invalid(request, request.FileName(), callbacks);
        return Outcome::kInvalid;
      }
    }
    if (stage_ == Stage::kHeader) {
      // A request with no header lines puts its blank line first, which the CR LF CR LF search
      // would not match.
      if (input_.starts_with(kCrLf)) {
        Consume(2);
        stage_ = Stage::kBody;
        request.ApplyFixup(limits_.fixup);
      } else {
        const size_t found = Find("\r\n\r\n");
        const size_t max = limits_.maxHeaderSize;
        if (max > 0 && (found == std::string::npos ? input_.size() > max + 4 : found >= max)) {
          Invalid(request, request.FileName(), callbacks);
          return Outcome::kInvalid;
        }
        if (found != std::string::npos) {
          ParseHeaderBlock(request, std::string_view(input_).substr(0, found + 4));
          Consume(found + 4);
          stage_ = Stage::kBody;
          request.ApplyFixup(limits_.fixup);
        }
      }
    }
    // Only the header stage can stop here: the line or the header block is still unended.
    if (stage_ != Stage::kBody) return Outcome::kNeedMore;

    if (chunked_) {
      const ChunkStep step = ReadChunked(request, callbacks);
      if (step == ChunkStep::kNeedMore) return Outcome::kNeedMore;
      if (step == ChunkStep::kInvalid) {
        Invalid(request, request.FileName(), callbacks);
        return Outcome::kInvalid;
      }
    } else {
      // A missing, zero, negative or unparsable Content-Length ends the request with no body.
      if (contentRemaining_ <= 0) {
        request.complete = true;
      } else if (static_cast<int64_t>(input_.size()) < contentRemaining_) {
        content_ += input_;
        request.contentIn += static_cast<int64_t>(input_.size());
        contentRemaining_ -= static_cast<int64_t>(input_.size());
        Consume(input_.size());
      } else {
        content_.append(input_, 0, static_cast<size_t>(contentRemaining_));
        Consume(static_cast<size_t>(contentRemaining_));
        request.contentIn += contentRemaining_;
        contentRemaining_ = 0;
        request.complete = true;
      }
      if (request.complete) stage_ = Stage::kRequestLine;
      // A request line sets started, so only the first `received` after the header sees it true;
      // later body steps see false.
      if (callbacks.received) callbacks.received();
      request.started = false;
    }
    // Bytes after a complete request stay buffered for the next one; dataPending_ records that
    // they wait.
    if (request.complete) {
      if (!input_.empty()) dataPending_ = true;
      return Outcome::kBusy;
    }
  }
  return Outcome::kNeedMore;
}

bool HttpReader::ParseRequestLine(ServerRequest& request, ServerResponse& response,
                                  size_t lineEnd) {
  // Every per-request field is reset here, so nothing from the last request reaches the new one.
  content_.clear();
  request.Clear();
  response.Clear();
  contentRemaining_ = 0;
  chunked_ = false;
  chunkPart_ = ChunkPart::kSizeLine;
  chunkRemaining_ = 0;
  // The line is read where it lies and taken from the input when it has been parsed.
  const std::string_view line = std::string_view(input_).substr(0, lineEnd);
  // Consumes the line when the function returns on any path. Erasing earlier would invalidate
  // `line` and the views taken from it.
  struct ConsumeLine {
    HttpReader& reader;
    size_t count;
    ~ConsumeLine() { reader.Consume(count); }
  } consume{*this, lineEnd + 2};

  // Example: "GET /a?x=1 HTTP/1.0" gives method "GET", file name "/a", query "x=1" and close=true.
  if (!ContainsIgnoreCase(line, " HTTP/") && !ContainsIgnoreCase(line, " HTTPS/")) {
    request.SetFileName(line);
    return false;
  }
  request.started = true;
  request.active = true;
  const size_t first = line.find(' ');
  request.SetMethod(TrimControl(line.substr(0, first)));
  const size_t second = line.find(' ', first + 1);
  if (second == std::string_view::npos) {
    request.SetFileName(line.substr(first + 1));
    return false;
  }
  const std::string_view target = line.substr(first + 1, second - first - 1);
  const std::string_view protocol = line.substr(second + 1);
  const size_t slash = protocol.find('/');
  if (slash == std::string_view::npos) {
    request.SetFileName(target);
    return false;
  }
  if (protocol.substr(slash + 1).starts_with("1.0")) request.close = true;
  const size_t question = target.find('?');
  if (question != std::string_view::npos) {
    request.Query().SetText(target.substr(question + 1));
    request.SetFileName(target.substr(0, question));
  } else {
    request.ClearQuery();
    request.SetFileName(target);
  }
  stage_ = Stage::kHeader;
  return true;
}

// The block ends in CR LF CR LF, so its final empty line ends the loop. Lines with no colon are
// skipped. When Content-Length occurs more than once, the last one wins.
void HttpReader::ParseHeaderBlock(ServerRequest& request, std::string_view block) {
  while (!block.empty()) {
    const size_t end = block.find(kCrLf);
    const std::string_view line = block.substr(0, end);
    block = end == std::string_view::npos ? std::string_view() : block.substr(end + 2);
    if (line.empty()) break;
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    const std::string name = UpperCase(TrimControl(line.substr(0, colon)));
    const std::string_view value = TrimControl(line.substr(colon + 1));
    // Content-Length goes to contentRemaining_ and SetContentLength, never to SetValue.
    if (name == "CONTENT-LENGTH") {
      contentRemaining_ = DecimalOrZero(value);
      request.SetContentLength(contentRemaining_);
      continue;
    }
    request.SetValue(name, value);
    if (name == "CONNECTION" && EqualsIgnoreCase(value, "close")) request.close = true;
    if (name == "TRANSFER-ENCODING" && EqualsIgnoreCase(value, "chunked")) {
      chunked_ = true;
      chunkPart_ = ChunkPart::kSizeLine;
    }
  }
  const std::string type = request.ContentType();
  // The boundary is everything after "BOUNDARY=" to the end of the value, with one pair of
  // surrounding quotes removed: `multipart/form-data; boundary="xy"` gives xy.
  if (UpperCase(std::string_view(type).substr(0, 19)) == "MULTIPART/FORM-DATA") {
    const size_t at = UpperCase(type).find("BOUNDARY=");
    if (at != std::string::npos) {
      std::string boundary = type.substr(at + 9);
      if (boundary.size() >= 2 && boundary.front() == '"' && boundary.back() == '"') {
        boundary = boundary.substr(1, boundary.size() - 2);
      }
      request.Params().SetDelimiter(boundary);
    }
  }
}

// Makes one step per call and returns kStep so that Process loops for the next step while bytes
// remain.
HttpReader::ChunkStep HttpReader::ReadChunked(ServerRequest& request, const Callbacks& callbacks) {
  switch (chunkPart_) {
    case ChunkPart::kSizeLine: {
      // A size line is held to the request line's limit, however the bytes were split into
      // packets; otherwise one that never ends would grow the buffer without bound.
      const size_t end = Find(kCrLf);
      const size_t max = limits_.maxRequestSize;
      if (max > 0 && (end == std::string::npos ? input_.size() > max + 2 : end > max)) {
        return ChunkStep::kInvalid;
      }
      if (end == std::string::npos) return ChunkStep::kNeedMore;
      chunkRemaining_ = ChunkSize(TrimControl(std::string_view(input_).substr(0, end)));
      Consume(end + 2);
      chunkPart_ = ChunkPart::kData;
      return ChunkStep::kStep;
    }
    case ChunkPart::kData:
      if (input_.empty()) return ChunkStep::kNeedMore;
      // A partial chunk is taken whole and reported through `received`; a chunk that fits is cut
      // at its end.
      if (static_cast<int64_t>(input_.size()) < chunkRemaining_) {
        content_ += input_;
        request.contentIn += static_cast<int64_t>(input_.size());
        chunkRemaining_ -= static_cast<int64_t>(input_.size());
        Consume(input_.size());
        if (callbacks.received) callbacks.received();
        request.started = false;
      } else if (chunkRemaining_ > 0) {
        content_.append(input_, 0, static_cast<size_t>(chunkRemaining_));
        Consume(static_cast<size_t>(chunkRemaining_));
        request.contentIn += chunkRemaining_;
        chunkRemaining_ = 0;
        chunkPart_ = ChunkPart::kDataEnd;
      } else {
        // A size of zero (or one that reads as zero) marks the last chunk.
        chunkPart_ = ChunkPart::kLastEnd;
      }
      return ChunkStep::kStep;
    case ChunkPart::kDataEnd:
    case ChunkPart::kLastEnd:
      // The two bytes after the data or after the last chunk are dropped as the line end.
      if (input_.size() < 2) return ChunkStep::kNeedMore;
      Consume(2);
      if (chunkPart_ == ChunkPart::kDataEnd) {
        chunkPart_ = ChunkPart::kSizeLine;
      } else {
        request.complete = true;
        stage_ = Stage::kRequestLine;
      }
      if (callbacks.received) callbacks.received();
      request.started = false;
      return ChunkStep::kStep;
  }
  return ChunkStep::kInvalid;  // no other part exists
}

// The name is copied before it is stored, since callers pass views of the input buffer or of the
// request's current name.
void HttpReader::Invalid(ServerRequest& request, std::string_view fileName,
                         const Callbacks& callbacks) {
  // kRefused stays until the reader is gone, so every later Process call returns kInvalid at once.
  stage_ = Stage::kRefused;
  request.SetFileName(std::string(fileName));
  if (callbacks.invalid) callbacks.invalid();
}

std::string HttpReader::TakeContent() {
  std::string content;
  // The swap leaves content_ empty, so each body byte is handed out once.
  content.swap(content_);
  return content;
}

void HttpReader::RequestDone() {
  // A connection waiting for its next request keeps no room from the last one.
  std::string().swap(content_);
  // Swapping with an empty string frees the capacity. The input is kept when it holds bytes of the
  // next request.
  if (input_.empty()) std::string().swap(input_);
  if (stage_ != Stage::kRefused) stage_ = Stage::kRequestLine;
  contentRemaining_ = 0;
  chunked_ = false;
  chunkPart_ = ChunkPart::kSizeLine;
  chunkRemaining_ = 0;
}

}  // namespace vidoria
