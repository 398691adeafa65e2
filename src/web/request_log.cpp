#include "web/request_log.h"

#include "library/line_breaks.h"
#include "server/log.h"

namespace vidoria {

// Every answer logs a line built from these parts; they are put together without copies of the
// header's texts, and the request part leaves room for the rest of its line, which the callers
// append to it.
std::string RequestPart(Connection& c) {
  ServerRequest& request = c.Request();
  const std::string_view host = request.EntryText("HOST");
  std::string part;
  part.reserve(c.PeerAddr().size() + host.size() + request.Method().size() +
               request.RawPath().size() + 160);
  part.append(c.PeerAddr()).append(" > ").append(host).append(" \"");
  part.append(request.Method()).append(" ");
  request.AppendURI(part);
  part += '"';
  return part;
}

std::string ClientPart(Connection& c) {
  const std::string_view referer = c.Request().EntryText("REFERER");
  const std::string_view agent = c.Request().EntryText("USER-AGENT");
  std::string part;
  part.reserve(referer.size() + agent.size() + 17);
  part.append("REF \"").append(referer).append("\" AGENT \"").append(agent).append("\"");
  return part;
}

std::string MethodAndName(Connection& c) {
  return "\"" + c.Request().Method() + " " + c.Request().FileName() + "\"";
}

void LogRequestLine(std::string_view line) {
  // Most lines hold no control byte at all and go as they are, without an escaped copy.
  if (IsPrintable(line)) {
    Log(line);
  } else {
    Log(Printable(line));
  }
}

}  // namespace vidoria
