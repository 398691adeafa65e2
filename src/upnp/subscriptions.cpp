/*
 * Keeps a server's UPnP event subscriptions in one collection keyed by SID, guarded by one mutex;
 * each entry holds its service, callback URL, expiry and next event sequence number. Add, Renew,
 * Take and Count first drop entries whose expiry is at or before the caller's now, so a lapsed SID
 * is never renewed or notified. Remove does not drop them. The free functions parse the CALLBACK
 * and TIMEOUT header values and build the property set XML sent to subscribers.
 */
#include "upnp/subscriptions.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <random>

#include "server/text.h"
#include "text/escape.h"

namespace vidoria {

namespace {

// Makes a random SID in the version-4 UUID layout. The 4 in the third group is fixed, and the
// fourth group's top two bits are forced to 10; every other digit comes from two 64-bit draws. The
// 48-byte buffer holds the 41 characters plus the terminator.
std::string NewSid() {
  // Each thread seeds its own engine once, so concurrent calls share no generator state.
  static thread_local std::mt19937_64 random{std::random_device{}()};
  const uint64_t high = random(), low = random();
  char text[48];
  std::snprintf(text, sizeof text, "uuid:%08x-%04x-4%03x-%04x-%012llx",
                static_cast<unsigned>(high >> 32), static_cast<unsigned>((high >> 16) & 0xFFFF),
                static_cast<unsigned>(high & 0x0FFF),
                static_cast<unsigned>(0x8000 | ((low >> 48) & 0x3FFF)),
                static_cast<unsigned long long>(low & 0xFFFFFFFFFFFFull));
  return text;
}

}  // namespace

std::optional<std::string> ReadCallbackHeader(std::string_view header) {
  for (size_t open = header.find('<'); open != std::string_view::npos;
       open = header.find('<', open + 1)) {
    const size_t close = header.find('>', open);
    if (close == std::string_view::npos) break;
    const std::string_view url = header.substr(open + 1, close - open - 1);
    if (url.size() > 7 && StartsWithIgnoreCase(url, "http://")) return std::string(url);
  }
  return std::nullopt;
}

// After trimming spaces, infinite or Second-infinite in any case gives kMaxSeconds. Otherwise the
// value must be Second- followed by nothing but a positive decimal: "Second-1800" gives 1800.
// "Second-", "Second-0", "Second--5", "Second-12x" and a number too large for int64_t all give
// nullopt.
std::optional<int64_t> ReadTimeoutHeader(std::string_view header) {
  while (!header.empty() && header.front() == ' ') header.remove_prefix(1);
  while (!header.empty() && header.back() == ' ') header.remove_suffix(1);
  if (EqualsIgnoreCase(header, "infinite") || EqualsIgnoreCase(header, "Second-infinite")) {
    return Subscriptions::kMaxSeconds;
  }
  if (header.size() <= 7 || !StartsWithIgnoreCase(header, "Second-")) return std::nullopt;
  const std::string_view digits = header.substr(7);
  int64_t seconds = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), seconds);
  if (error != std::errc() || end != digits.data() + digits.size() || seconds <= 0) {
    return std::nullopt;
  }
  return seconds;
}

// Only the value passes through XmlText; the name is written as given, so callers must pass valid
// element names.
std::string PropertySet(const std::vector<std::pair<std::string, std::string>>& variables) {
  std::string xml =
      "<?xml version=\"1.0\"?>\n<e:propertyset xmlns:e=\"urn:schemas-upnp-org:event-1-0\">";
  for (const auto& [name, value] : variables) {
    xml += "<e:property><" + name + ">" + XmlText(value) + "</" + name + "></e:property>";
  }
  xml += "</e:propertyset>\n";
  return xml;
}

// A missing or overlong request gets kMaxSeconds; a shorter one is granted as asked, e.g. 1800
// stays 1800.
int64_t Subscriptions::Granting(std::optional<int64_t> seconds) {
  return seconds ? std::min(*seconds, kMaxSeconds) : kMaxSeconds;
}

// Callers hold lock_. An entry whose expiry equals now already counts as expired.
void Subscriptions::DropExpired(Clock::time_point now) {
  std::erase_if(entries_, [now](const auto& entry) { return entry.second.expires <= now; });
}

std::optional<Subscriptions::Granted> Subscriptions::Add(const std::string& service,
                                                         std::string callback,
                                                         std::optional<int64_t> seconds,
                                                         Clock::time_point now) {
  std::lock_guard hold(lock_);
  DropExpired(now);
  // The cap counts only live entries, since expired ones were just dropped.
  if (entries_.size() >= kMaxSubscriptions) return std::nullopt;
  const int64_t granted = Granting(seconds);
  std::string sid = NewSid();
  entries_[sid] = Entry{service, std::move(callback), now + std::chrono::seconds(granted)};
  return Granted{std::move(sid), granted};
}

std::optional<Subscriptions::Granted> Subscriptions::Renew(const std::string& service,
                                                           const std::string& sid,
                                                           std::optional<int64_t> seconds,
                                                           Clock::time_point now) {
  std::lock_guard hold(lock_);
  DropExpired(now);
  const auto found = entries_.find(sid);
  // A SID that belongs to another service is answered as if unknown.
  if (found == entries_.end() || found->second.service != service) return std::nullopt;
  const int64_t granted = Granting(seconds);
  // The renewed term runs from now, not from the old expiry.
  found->second.expires = now + std::chrono::seconds(granted);
  return Granted{sid, granted};
}

// No expired entries are dropped here, so a lapsed SID still stored can be removed and returns
// true.
bool Subscriptions::Remove(const std::string& service, const std::string& sid) {
  std::lock_guard hold(lock_);
  const auto found = entries_.find(sid);
  if (found == entries_.end() || found->second.service != service) return false;
  entries_.erase(found);
  return true;
}

std::vector<Subscriptions::Notice> Subscriptions::Take(const std::string& service,
                                                       Clock::time_point now) {
  std::lock_guard hold(lock_);
  DropExpired(now);
  std::vector<Notice> notices;
  for (auto& [sid, entry] : entries_) {
    if (entry.service != service) continue;
    // The notice takes the entry's current number, and the entry then moves on to the next one.
    notices.push_back(Notice{sid, entry.callback, entry.nextSeq});
    // After 4294967295 comes 1: 0 is the first event's alone.
    entry.nextSeq = entry.nextSeq == UINT32_MAX ? 1 : entry.nextSeq + 1;
  }
  return notices;
}

// Drops expired entries first, so the result counts only subscriptions live at now.
size_t Subscriptions::Count(Clock::time_point now) {
  std::lock_guard hold(lock_);
  DropExpired(now);
  return entries_.size();
}

}  // namespace vidoria
