// The host half of fs.h: its name and its interfaces' addresses.
#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "platform/fs.h"

namespace vidoria {

// The buffer starts zeroed and one byte is held back from gethostname, so the string always has a
// terminating null.
std::optional<std::string> HostName() {
  char host[256] = {};
  if (::gethostname(host, sizeof host - 1) != 0) return std::nullopt;
  return std::string(host);
}

OsResult<std::vector<InterfaceAddress>> UpInterfaceAddresses() {
  ifaddrs* first = nullptr;
  if (::getifaddrs(&first) != 0) return OsError{"cannot list the interfaces", errno};
  // freeifaddrs runs when list goes out of scope, on every return after getifaddrs succeeds.
  const std::unique_ptr<ifaddrs, void (*)(ifaddrs*)> list(first, ::freeifaddrs);
  std::vector<InterfaceAddress> found;
  for (const ifaddrs* at = first; at; at = at->ifa_next) {
    // Skipped: entries with no name or address, non-IPv4 entries, interfaces that are down, and
    // addresses inet_ntop cannot format.
    if (!at->ifa_name || !at->ifa_addr || at->ifa_addr->sa_family != AF_INET) continue;
    if (!(at->ifa_flags & IFF_UP)) continue;
    char text[INET_ADDRSTRLEN] = {};
    const auto* address = reinterpret_cast<const sockaddr_in*>(at->ifa_addr);
    if (!::inet_ntop(AF_INET, &address->sin_addr, text, sizeof text)) continue;
    found.push_back(InterfaceAddress{.interface = at->ifa_name,
                                     .address = text,
                                     .loopback = (at->ifa_flags & IFF_LOOPBACK) != 0,
                                     .multicast = (at->ifa_flags & IFF_MULTICAST) != 0});
  }
  return found;
}

}  // namespace vidoria
