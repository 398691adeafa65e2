/*
 * Implements the header records. HttpHeader keeps (name, text) entries in a vector scanned
 * case-insensitively, routes the cookie header to a separate HttpValues list split at ';' and
 * caches the index of the Content-Length entry. ServerRequest adds the method and path from the
 * request line, lazily made query, params, info and split-path objects, and the rewriting done by
 * ApplyFixup; ServerResponse adds the status line. Clear empties a record between requests and
 * frees its storage rather than keeping it.
 */
#include "server/http_records.h"
#include "server/text.h"

#include <charconv>
#include <string>

namespace vidoria {
namespace {

// Cuts the first line off `text`; `ended` tells whether an LF ended it or the text ran out.
std::string_view TakeLine(std::string_view& text, bool& ended) {
  // For "A\nB" the line is "A", text becomes "B" and ended is true; a second call returns "B",
  // empties text and sets ended false.
  size_t end = text.find('\n');
  ended = end != std::string_view::npos;
  std::string_view line = text.substr(0, end);
  text = ended ? text.substr(end + 1) : std::string_view();
  return line;
}

std::vector<std::string> SplitPath(std::string_view path) {
  std::vector<std::string> parts;
  while (!path.empty()) {
    size_t end = path.find('/');
    // end == 0 is an empty part between slashes, so "/movies//x.mp4/" yields "movies" and "x.mp4";
    // with no slash left, substr(0, npos) takes the rest.
    if (end != 0) parts.emplace_back(path.substr(0, end));
    path = end == std::string_view::npos ? std::string_view() : path.substr(end + 1);
  }
  return parts;
}

constexpr std::string_view kContentLength = "CONTENT-LENGTH";

}  // namespace

const std::string* HttpHeader::Find(std::string_view name) const {
  // SetValue never appends a name that is already present, so at most one entry can match.
  for (const auto& [entryName, text] : entries_) {
    if (EqualsIgnoreCase(entryName, name)) return &text;
  }
  return nullptr;
}

std::string_view HttpHeader::EntryText(std::string_view name) const {
  const std::string* text = Find(name);
  return text ? std::string_view(*text) : std::string_view();
}

std::string HttpHeader::Value(std::string_view name) const {
  // Reading the cookie name never creates the list: with none made yet, "" comes back.
  if (EqualsIgnoreCase(name, cookieName_)) return cookie_ ? cookie_->Text() : std::string();
  return std::string(EntryText(name));
}

void HttpHeader::SetValue(std::string_view name, std::string_view text) {
  if (EqualsIgnoreCase(name, cookieName_)) {
    HttpValues& cookie = Cookie();
    // Cookie lines join with ';' and no space: "a=1; b=2" followed by "c=3" gives "a=1; b=2;c=3",
    // and the list takes the whole joined text again.
    std::string joined = cookie.Text();
    if (!joined.empty()) joined += ';';
    joined += text;
    cookie.SetText(joined);
    return;
  }
  // An existing entry keeps its place and first spelling, even when set to "", which
  // AppendHeaderText then skips.
  for (auto& [entryName, entryText] : entries_) {
    if (EqualsIgnoreCase(entryName, name)) {
      entryText = text;
      return;
    }
  }
  // Room for a usual header at once, instead of growing through 1, 2, 4 and 8 entries.
  if (entries_.empty()) entries_.reserve(8);
  // The index is recorded only when the entry is appended; entries are removed only by
  // ClearHeader, so the index stays right when the text is later replaced.
  if (EqualsIgnoreCase(name, kContentLength)) lengthEntry_ = static_cast<int>(entries_.size());
  entries_.emplace_back(std::string(name), std::string(text));
}

const std::string* HttpHeader::LengthEntry() const {
  return lengthEntry_ < 0 ? nullptr : &entries_[static_cast<size_t>(lengthEntry_)].second;
}

int64_t HttpHeader::ContentLength() const {
  const std::string* entry = LengthEntry();
  std::string_view text = entry ? TrimControl(*entry) : std::string_view();
  if (text.empty()) return 0;
  int64_t length = 0;
  // The whole trimmed text must be read: "1 2" stops early and "99999999999999999999" is out of
  // range, both ending in EConvertError.
  auto [stop, error] = std::from_chars(text.data(), text.data() + text.size(), length);
  if (error != std::errc() || stop != text.data() + text.size()) {
    throw EConvertError("'" + std::string(text) + "' is not a valid integer value.");
  }
  return length;
}

void HttpHeader::SetContentLength(int64_t length) {
  SetValue(kContentLength, std::to_string(length));
}

bool HttpHeader::HasContentLength() const {
  const std::string* entry = LengthEntry();
  // An entry holding only blanks counts as absent, matching the 0 that ContentLength gives for it.
  return entry && !TrimControl(*entry).empty();
}

std::string HttpHeader::HeaderText() const {
  std::string text;
  AppendHeaderText(text);
  return text;
}

void HttpHeader::AppendHeaderText(std::string& out) const {
  for (const auto& [name, value] : entries_) {
    if (value.empty()) continue;  // emptied entries stand for removed header lines
    out.append(name).append(": ").append(value).append("\r\n");
  }
  // cookie_ is read directly so writing the header never creates the list; each cookie gets its
  // own line, after every entry.
  if (cookie_ && !cookie_->Text().empty()) {
    for (size_t i = 0; i < cookie_->Count(); ++i) {
      out.append(cookieName_).append(": ");
      out += cookie_->Name(i) + "=" + cookie_->ValueAt(i) + "\r\n";
    }
  }
}

void HttpHeader::SetHeaderText(std::string_view text) {
  while (!text.empty()) {
    bool ended = false;
    std::string_view line = TakeLine(text, ended);
    // Checked before the CR is cut: a CR LF line is "\r" here, becomes empty below and is skipped
    // for lacking a colon, while a bare LF stops parsing.
    if (ended && line.empty()) break;  // a bare LF closes the header; CR LF alone does not
    if (ended && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    // The first colon splits, so "  X-Name :v: w" gives the name "X-Name" and the text "v: w".
    size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    std::string_view name = TrimControl(line.substr(0, colon));
    if (name.empty()) continue;  // would come out as a line starting with ':'
    SetValue(name, TrimControl(line.substr(colon + 1)));
  }
}

HttpValues& HttpHeader::Cookie() {
  // The const overload does the lazy creation through the mutable pointer, and this overload
  // reuses it for a non-const record.
  return const_cast<HttpValues&>(static_cast<const HttpHeader*>(this)->Cookie());
}

const HttpValues& HttpHeader::Cookie() const {
  if (!cookie_) {
    cookie_ = std::make_unique<HttpValues>();
    // The delimiter is set when the list is made, before any text reaches it.
    cookie_->SetDelimiter(";");
  }
  return *cookie_;
}

void HttpHeader::ClearHeader() {
  // Records are cleared between requests; what a connection keeps while it waits for the next
  // one should be next to nothing, so the entries' room goes too.
  std::vector<std::pair<std::string, std::string>>().swap(entries_);
  // Reset along with the entries, since an old index would point past the emptied vector.
  lengthEntry_ = -1;
  cookie_.reset();
}

Info& ServerRequest::GetInfo() {
  if (!info_) info_ = std::make_unique<Info>();
  return *info_;
}

HttpValues& ServerRequest::Query() {
  if (!query_) query_ = std::make_unique<HttpValues>();
  return *query_;
}

void ServerRequest::ClearQuery() {
  if (query_) query_->Clear();
}

HttpValues& ServerRequest::Params() {
  if (!params_) params_ = std::make_unique<HttpValues>();
  return *params_;
}

const std::vector<std::string>& ServerRequest::FilePath() {
  // Kept until Clear; SetFileName and ApplyFixup rebuild it once it has been made.
  if (!filePath_) filePath_ = std::make_unique<std::vector<std::string>>(SplitPath(fileName_));
  return *filePath_;
}

void ServerRequest::SetMethod(std::string_view method) {
  method_ = UpperCase(method);
}

// The reader sets FileName on a cleared request, where both are "", so the first FileName is also
// the raw path; a provider that rewrites FileName later leaves the raw path alone.
void ServerRequest::SetFileName(std::string_view name) {
  // On a cleared request both are "", so the first name sets the raw path too; after
  // SetRawPath("/sent") a new name leaves "/sent" alone.
  if (fileName_ == rawPath_) rawPath_ = name;
  fileName_ = name;
  upperKnown_ = false;
  if (filePath_) *filePath_ = SplitPath(fileName_);
}

const std::string& ServerRequest::UpperFileName() {
  if (!upperKnown_) {
    upperFileName_ = UpperCase(fileName_);
    upperKnown_ = true;
  }
  return upperFileName_;
}

std::string ServerRequest::URI() {
  std::string uri;
  AppendURI(uri);
  return uri;
}

void ServerRequest::AppendURI(std::string& out) {
  out += rawPath_;
  if (!query_) return;
  // query_ is read directly, so URI never creates a query list.
  const std::string query = query_->Text();
  if (!query.empty()) out.append("?").append(query);
}

void ServerRequest::ApplyFixup(const ServerRequestFixup& fixup) {
  // Most names are left as they are by every step: a new name is made only by a step that
  // changes it, not copied for each request.
  std::string_view name = fileName_;
  std::string made;
  if (fixup.removePrefix && name.size() > 8) {
    size_t scheme = StartsWithIgnoreCase(name, "HTTPS://")  ? 8
                    : StartsWithIgnoreCase(name, "HTTP://") ? 7
                                                            : 0;
    if (scheme > 0) {
      size_t slash = name.find('/', scheme);
      name = slash == std::string_view::npos ? std::string_view() : name.substr(slash);
    }
  }
  if (fixup.decodeFileName && name.find('%') != std::string_view::npos) {
    made = PercentDecode(name);
    name = made;
  }
  if (fixup.decodeQuery && query_) {
    // With pairs, each name and value is decoded in place; with none, the whole text is decoded
    // and set back.
    if (query_->Count() > 0) {
      query_->PercentDecodeAll();
    } else {
      query_->SetText(PercentDecode(query_->Text()));
    }
  }
  if (fixup.upperCaseFileName) {
    // UpperCase builds its result before the assignment, so `name` may still view `made` here.
    made = UpperCase(name);
    name = made;
  }
  // Only a changed name is copied back, which also drops the upper-case copy and rebuilds the
  // split path; the raw path stays as sent.
  if (name != fileName_) {
    fileName_ = std::string(name);
    upperKnown_ = false;
    if (filePath_) *filePath_ = SplitPath(fileName_);
  }
}

void ServerRequest::Clear() {
  ClearHeader();
  info_.reset();
  query_.reset();
  params_.reset();
  filePath_.reset();
  // Swapping with empty strings frees their buffers, which clear() would keep; active is left as
  // it is.
  std::string().swap(method_);
  std::string().swap(fileName_);
  std::string().swap(upperFileName_);
  upperKnown_ = false;
  std::string().swap(rawPath_);
  close = false;
  started = false;
  complete = false;
  accepted = false;
  contentIn = 0;
}

void ServerResponse::SetHeaderText(std::string_view text) {
  if (StartsWithIgnoreCase(text, "HTTP/") || StartsWithIgnoreCase(text, "HTTPS/")) {
    bool ended = false;
    std::string_view line = TakeLine(text, ended);
    // TakeLine has already removed this line from `text`, so only the lines after it reach the
    // base parser and a colon in the status text cannot make a header line.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // Reset before parsing, so a status line without a readable code leaves 0 and "" rather than
    // the old status.
    statusCode = 0;
    statusText.clear();
    size_t first = line.find(' ');
    if (first != std::string_view::npos) {
      std::string_view rest = line.substr(first + 1);
      size_t second = rest.find(' ');
      std::string_view code = rest.substr(0, second);
      int value = 0;
      auto [stop, error] = std::from_chars(code.data(), code.data() + code.size(), value);
      // A code beginning with '-' is refused; "HTTP/1.1 204" has no second space, so the text
      // stays "".
      bool number = !code.empty() && code.front() != '-' && error == std::errc() &&
                    stop == code.data() + code.size();
      if (number) {
        statusCode = value;
        if (second != std::string_view::npos) statusText = rest.substr(second + 1);
      }
    }
  }
  HttpHeader::SetHeaderText(text);
}

void ServerResponse::Clear() {
  ClearHeader();
  // The defaults a new answer starts from: 200 OK, with a body to be sent.
  statusCode = 200;
  statusText = "OK";
  phase = Phase::kNone;
  sendContent = true;
  contentOut = 0;
}

}  // namespace vidoria
