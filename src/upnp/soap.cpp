/*
 * Reads a SOAP control request and writes answers and faults. SoapReader walks the body once,
 * alternating runs of text and markup, and keeps the open elements on a stack of names. Depth 1
 * must be Envelope, depth 2 Body and depth 3 the action, while each depth-4 element becomes an
 * argument that collects its text, character references and CDATA into call_. Processing
 * instructions and comments are skipped, and a document type is refused. SoapAnswer and SoapFault
 * wrap their content in the same fixed envelope and escape values with XmlText.
 */
#include "upnp/soap.h"

#include <cstdint>

#include "text/escape.h"
#include "text/utf8.h"

namespace vidoria {

namespace {

// Envelope > Body > action > argument: anything deeper is no call a media server answers.
constexpr int kMaxDepth = 4;
// Caps the argument list, so that one request cannot grow it without bound.
constexpr size_t kMaxArguments = 64;

constexpr std::string_view kEnvelopeOpen =
    R"(<?xml version="1.0" encoding="utf-8"?>)"
    "\n"
    R"(<s:Envelope xmlns:s="http://schemas.xmlsoap.org/soap/envelope/" )"
    R"(s:encodingStyle="http://schemas.xmlsoap.org/soap/encoding/"><s:Body>)";
constexpr std::string_view kEnvelopeClose = "</s:Body></s:Envelope>\n";

// Only the part after the first colon counts, so "s:Body" and "Body" both give "Body".
std::string_view LocalName(std::string_view qualified) {
  const size_t colon = qualified.find(':');
  return colon == std::string_view::npos ? qualified : qualified.substr(colon + 1);
}

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The character a reference stands for ("amp", "#38", "#x26"), appended; false for any other.
bool AppendReference(std::string& out, std::string_view name) {
  static constexpr std::pair<std::string_view, char> kPredefined[] = {
      {"lt", '<'}, {"gt", '>'}, {"amp", '&'}, {"quot", '"'}, {"apos", '\''}};
  for (const auto& [entity, c] : kPredefined) {
    if (name == entity) {
      out += c;
      return true;
    }
  }
  if (name.size() < 2 || name[0] != '#') return false;
  // Only a lowercase x marks hex, so "#X26" is read as decimal and fails on the X.
  const bool hex = name[1] == 'x';
  const std::string_view digits = name.substr(hex ? 2 : 1);
  // At most eight digits: eight hex digits fill a uint32_t exactly and eight decimal digits stay
  // below 10^8, so code cannot overflow before the range check.
  if (digits.empty() || digits.size() > 8) return false;
  uint32_t code = 0;
  for (const char c : digits) {
    int value = -1;
    if (c >= '0' && c <= '9') value = c - '0';
    if (hex && c >= 'a' && c <= 'f') value = c - 'a' + 10;
    if (hex && c >= 'A' && c <= 'F') value = c - 'A' + 10;
    if (value < 0) return false;
    code = code * (hex ? 16 : 10) + static_cast<uint32_t>(value);
  }
  // Only characters XML allows: "#x26" appends '&', while "#0" or the surrogate "#xD800" is
  // refused.
  const bool allowed = code == 0x9 || code == 0xA || code == 0xD ||
                       (code >= 0x20 && code <= 0xD7FF) || (code >= 0xE000 && code <= 0xFFFD) ||
                       (code >= 0x10000 && code <= 0x10FFFF);
  if (!allowed) return false;
  AppendUtf8(out, code);
  return true;
}

// Reads one envelope; every step either advances or refuses.
class SoapReader {
 public:
  explicit SoapReader(std::string_view text) : text_(text) {}

  std::optional<SoapCall> Read() {
    while (at_ < text_.size()) {
      if (text_[at_] != '<') {
        if (!Text()) return std::nullopt;
      } else if (!Markup()) {
        return std::nullopt;
      }
    }
    // Refuses an envelope that is still open, a text with no root element, or one with no action
    // element.
    if (!open_.empty() || !finished_ || call_.action.empty()) return std::nullopt;
    return std::move(call_);
  }

 private:
  bool Text() {
    const size_t end = text_.find('<', at_);
    // The run reaches up to the next markup or to the end of the text.
    const std::string_view raw = text_.substr(at_, end == std::string_view::npos ? end : end - at_);
    at_ += raw.size();
    // Only text directly inside an argument is kept. Blanks elsewhere are dropped, and a reference
    // outside an argument is decoded, which rejects a malformed one, then discarded.
    const bool inArgument = open_.size() == kMaxDepth;
    for (size_t i = 0; i < raw.size(); ++i) {
      if (raw[i] == '&') {
        const size_t semicolon = raw.find(';', i);
        if (semicolon == std::string_view::npos) return false;
        std::string decoded;
        // The name between & and ; must be a predefined entity or an allowed numeric reference, so
        // "&foo;" or a lone "&" rejects the call.
        if (!AppendReference(decoded, raw.substr(i + 1, semicolon - i - 1))) return false;
        if (inArgument) call_.arguments.back().second += decoded;
        i = semicolon;
      } else if (inArgument) {
        call_.arguments.back().second += raw[i];
      } else if (!IsBlank(raw[i])) {
        return false;  // text between elements: no envelope
      }
    }
    return true;
  }

  bool Markup() {
    const std::string_view rest = text_.substr(at_);
    if (rest.starts_with("<?")) return Skip("?>");
    if (rest.starts_with("<!--")) return Skip("-->");
    // CDATA is taken verbatim and only inside an argument; the offset 9 skips the nine characters
    // of "<![CDATA[".
    if (rest.starts_with("<![CDATA[")) {
      if (open_.size() != kMaxDepth) return false;
      const size_t end = text_.find("]]>", at_);
      if (end == std::string_view::npos) return false;
      call_.arguments.back().second += text_.substr(at_ + 9, end - at_ - 9);
      at_ = end + 3;
      return true;
    }
    // A document type, and with it every entity of the sender's own, is refused outright.
    if (rest.starts_with("<!")) return false;
    if (rest.starts_with("</")) return EndTag();
    return StartTag();
  }

  bool Skip(std::string_view end) {
    const size_t found = text_.find(end, at_);
    if (found == std::string_view::npos) return false;
    at_ = found + end.size();
    return true;
  }

  bool StartTag() {
    // finished_ is set when the root closes, so any later start tag would open a second root.
    if (finished_) return false;  // a second root element
    size_t i = at_ + 1;
    const size_t nameStart = i;
    while (i < text_.size() && !IsBlank(text_[i]) && text_[i] != '/' && text_[i] != '>') ++i;
    const std::string_view name = text_.substr(nameStart, i - nameStart);
    if (name.empty()) return false;
    // Attributes: names and quoted values, skipped; only their form is checked.
    bool empty = false;
    while (true) {
      while (i < text_.size() && IsBlank(text_[i])) ++i;
      if (i >= text_.size()) return false;
      if (text_[i] == '>') break;
      if (text_.substr(i).starts_with("/>")) {
        empty = true;
        // i stays on the '>' of "/>", so at_ = i + 1 lands just past the tag in both cases.
        ++i;
        break;
      }
      // Everything before '=' is taken as the attribute name without checks.
      const size_t equals = text_.find('=', i);
      if (equals == std::string_view::npos) return false;
      size_t quote = equals + 1;
      while (quote < text_.size() && IsBlank(text_[quote])) ++quote;
      if (quote >= text_.size() || (text_[quote] != '"' && text_[quote] != '\'')) return false;
      const size_t close = text_.find(text_[quote], quote + 1);
      if (close == std::string_view::npos) return false;
      if (text_.substr(quote + 1, close - quote - 1).find('<') != std::string_view::npos) {
        return false;
      }
      i = close + 1;
    }
    at_ = i + 1;
    if (!Open(name)) return false;
    // A self-closing element is entered and left at once, so an empty argument gets an empty
    // value.
    if (empty) Close();
    return true;
  }

  bool EndTag() {
    const size_t end = text_.find('>', at_);
    if (end == std::string_view::npos || open_.empty()) return false;
    // Names compare as written, prefix included, so </Body> cannot close <s:Body>.
    std::string_view name = text_.substr(at_ + 2, end - at_ - 2);
    while (!name.empty() && IsBlank(name.back())) name.remove_suffix(1);
    if (name != open_.back()) return false;
    at_ = end + 1;
    Close();
    return true;
  }

  bool Open(std::string_view name) {
    const size_t depth = open_.size() + 1;
    if (depth > kMaxDepth) return false;
    const std::string_view local = LocalName(name);
    if (local.empty() || name.find_first_of("<&\"'=") != std::string_view::npos) return false;
    if (depth == 1 && local != "Envelope") return false;
    if (depth == 2 && local != "Body") return false;
    // A second Body under the same envelope is refused.
    if (depth == 2 && sawBody_) return false;
    if (depth == 3) {
      if (!call_.action.empty()) return false;  // one action per call
      // The action is stored by its local name; its namespace, the service type, is not read here.
      call_.action = local;
    }
    if (depth == 4) {
      if (call_.arguments.size() >= kMaxArguments) return false;
      call_.arguments.emplace_back(std::string(local), std::string());
    }
    if (depth == 2) sawBody_ = true;
    // open_ holds views into text_, so the body must outlive the reader.
    open_.push_back(name);
    return true;
  }

  void Close() {
    open_.pop_back();
    if (open_.empty()) finished_ = true;
  }

  std::string_view text_;
  size_t at_ = 0;
  std::vector<std::string_view> open_;  // the elements entered and not yet left, outermost first
  bool sawBody_ = false;
  bool finished_ = false;
  SoapCall call_;
};

}  // namespace

// Returns the first argument with that name in document order, or nullptr when there is none.
const std::string* SoapCall::Argument(std::string_view name) const {
  for (const auto& [key, value] : arguments) {
    if (key == name) return &value;
  }
  return nullptr;
}

std::optional<SoapCall> ReadSoapCall(std::string_view body) {
  // A byte-order mark some stacks put first.
  if (body.starts_with("\xEF\xBB\xBF")) body.remove_prefix(3);
  return SoapReader(body).Read();
}

// Trims blanks and one pair of surrounding quotes, then splits at the last '#': "\"urn:x#Browse\""
// gives {"urn:x", "Browse"}. Returns nullopt when there is no '#' or either side is empty.
std::optional<std::pair<std::string, std::string>> ReadSoapActionHeader(std::string_view header) {
  while (!header.empty() && IsBlank(header.front())) header.remove_prefix(1);
  while (!header.empty() && IsBlank(header.back())) header.remove_suffix(1);
  if (header.size() >= 2 && header.front() == '"' && header.back() == '"') {
    header = header.substr(1, header.size() - 2);
  }
  const size_t hash = header.rfind('#');
  if (hash == std::string_view::npos || hash == 0 || hash + 1 == header.size()) return std::nullopt;
  return std::pair{std::string(header.substr(0, hash)), std::string(header.substr(hash + 1))};
}

// The action name, the service type and the names in out go in unescaped and must already be valid
// XML; only the values are escaped.
std::string SoapAnswer(std::string_view serviceType, std::string_view action,
                       const std::vector<std::pair<std::string, std::string>>& out) {
  std::string xml(kEnvelopeOpen);
  xml += "<u:";
  xml += action;
  xml += "Response xmlns:u=\"";
  xml += serviceType;
  xml += "\">";
  for (const auto& [name, value] : out) {
    xml += "<" + name + ">" + XmlText(value) + "</" + name + ">";
  }
  xml += "</u:";
  xml += action;
  xml += "Response>";
  xml += kEnvelopeClose;
  return xml;
}

// Always reports a client fault, with the UPnP error code and the escaped description inside
// detail.
std::string SoapFault(unsigned code, std::string_view description) {
  std::string xml(kEnvelopeOpen);
  xml +=
      "<s:Fault><faultcode>s:Client</faultcode><faultstring>UPnPError</faultstring><detail>"
      "<UPnPError xmlns=\"urn:schemas-upnp-org:control-1-0\"><errorCode>" +
      std::to_string(code) + "</errorCode><errorDescription>" + XmlText(description) +
      "</errorDescription></UPnPError></detail></s:Fault>";
  xml += kEnvelopeClose;
  return xml;
}

}  // namespace vidoria
