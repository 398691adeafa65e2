#include "engine/address.h"

#include <arpa/inet.h>
#include <netdb.h>

#include "platform/fs.h"

namespace vidoria {

std::string LanAddress() {
  // Without the list of interfaces the host name below is all there is to go on.
  if (const OsResult<std::vector<InterfaceAddress>> up = UpInterfaceAddresses()) {
    for (const InterfaceAddress& each : *up) {
      if (!each.loopback) return each.address;
    }
  }
  // The host name often maps to 127.0.1.1, which no phone reaches; only a fallback.
  const std::optional<std::string> host = HostName();
  if (!host) return {};
  addrinfo hints{};
  hints.ai_family = AF_INET;
  addrinfo* result = nullptr;
  if (::getaddrinfo(host->c_str(), nullptr, &hints, &result) != 0 || !result) return {};
  char text[INET_ADDRSTRLEN] = {};
  ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(result->ai_addr)->sin_addr, text,
              sizeof text);
  ::freeaddrinfo(result);
  return text;
}

}  // namespace vidoria
