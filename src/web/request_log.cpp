#include "web/request_log.h"

#include <algorithm>

#include "library/line_breaks.h"
#include "server/log.h"

namespace vidoria {

std::string RequestPart(Connection& c) {
  return c.PeerAddr() + " > " + c.Request().Host() + " \"" + c.Request().Method() + " " +
         c.Request().URI() + "\"";
}

std::string ClientPart(Connection& c) {
  return "REF \"" + c.Request().Referer() + "\" AGENT \"" + c.Request().Agent() + "\"";
}

std::string MethodAndName(Connection& c) {
  return "\"" + c.Request().Method() + " " + c.Request().FileName() + "\"";
}

void LogRequestLine(std::string_view line) {
  // Most lines hold no control byte at all and go as they are, without an escaped copy.
  const bool plain = std::none_of(line.begin(), line.end(), [](char c) {
    return static_cast<unsigned char>(c) < 0x20 || c == 0x7f;
  });
  if (plain) {
    Log(line);
  } else {
    Log(Printable(line));
  }
}

}  // namespace vidoria
