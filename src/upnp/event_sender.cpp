/*
 * Delivers UPnP event NOTIFY requests to subscribers' callback URLs on one background thread, so
 * callers never wait on the network. Send queues an event, up to a bound, and Run takes events in
 * order once each one's notBefore time has come. The lock is released while Deliver opens a
 * non-blocking TCP connection, writes the message and reads the status line. Every wait goes
 * through WaitFor, which also watches an eventfd, so the destructor can break off a delivery in
 * progress and then join the thread.
 */
#include "upnp/event_sender.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>

#include "server/text.h"

namespace vidoria {

std::optional<CallbackAddress> ReadCallbackAddress(std::string_view url) {
  constexpr std::string_view kScheme = "http://";
  // A URL that is nothing but the scheme is refused along with any other scheme.
  if (url.size() <= kScheme.size() || !StartsWithIgnoreCase(url, kScheme)) {
    return std::nullopt;
  }
  url.remove_prefix(kScheme.size());
  const size_t slash = url.find('/');
  std::string_view authority = url.substr(0, slash);
  CallbackAddress address;
  // With no slash after the authority, the whole rest is the host and the path becomes "/".
  address.path = slash == std::string_view::npos ? "/" : std::string(url.substr(slash));
  if (const size_t colon = authority.find(':'); colon != std::string_view::npos) {
    const std::string_view digits = authority.substr(colon + 1);
    unsigned port = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
    // The port must be all digits, from 1 to 65535; "9x", ":" with nothing after it and "0" are
    // all refused.
    if (error != std::errc() || end != digits.data() + digits.size() || port == 0 || port > 65535) {
      return std::nullopt;
    }
    address.port = static_cast<uint16_t>(port);
    authority = authority.substr(0, colon);
  }
  in_addr parsed{};
  address.host = std::string(authority);
  if (::inet_pton(AF_INET, address.host.c_str(), &parsed) != 1) return std::nullopt;
  for (const char c : address.path) {
    if (static_cast<unsigned char>(c) <= ' ' || c == 0x7F) return std::nullopt;  // no header split
  }
  return address;
}

// Non-blocking, so a second stop signal cannot block the destructor. If eventfd fails, stop_ is
// invalid and WaitFor polls the socket alone.
EventSender::EventSender() : stop_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
  thread_ = std::thread([this] { Run(); });
}

// Queued events are dropped without being sent. The flag stops Run at its next wait, and the
// eventfd write makes a poll inside a current delivery return early, so join does not wait out a
// slow subscriber.
EventSender::~EventSender() {
  {
    std::lock_guard hold(lock_);
    stopping_ = true;
    queue_.clear();
  }
  wake_.notify_all();
  if (stop_.Valid()) {
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(stop_.Get(), &one, sizeof one);
  }
  thread_.join();
}

void EventSender::Send(Event event) {
  {
    std::lock_guard hold(lock_);
    // After stopping, or with kMaxQueued events waiting, the event is dropped without notice.
    if (stopping_ || queue_.size() >= kMaxQueued) return;
    queue_.push_back(std::move(event));
  }
  wake_.notify_all();
}

uint64_t EventSender::Delivered() const {
  std::lock_guard hold(lock_);
  return delivered_;
}

void EventSender::Run() {
  std::unique_lock hold(lock_);
  while (true) {
    wake_.wait(hold, [this] { return stopping_ || !queue_.empty(); });
    if (stopping_) return;
    const Clock::time_point due = queue_.front().notBefore;
    // Only the front event's time is checked, so the queue goes out in the order Send was called,
    // even if a later event is due sooner.
    if (Clock::now() < due) {
      // Wakes only on stop or when the time is reached; the loop then checks the front again.
      wake_.wait_until(hold, due, [this] { return stopping_; });
      continue;
    }
    Event event = std::move(queue_.front());
    queue_.pop_front();
    // Unlocked during delivery, so Send and Delivered do not wait on a subscriber's network.
    hold.unlock();
    const bool delivered = Deliver(event);
    hold.lock();
    if (delivered) ++delivered_;
  }
}

bool EventSender::WaitFor(int fd, short events) {
  pollfd fds[2] = {{fd, events, 0}, {stop_.Get(), POLLIN, 0}};
  const int ready = ::poll(fds, stop_.Valid() ? 2 : 1, kWaitMilliseconds);
  // True only when the socket became ready, or reported a hang-up or error, within
  // kWaitMilliseconds and the stop signal did not fire; a timeout gives false.
  return ready > 0 && (fds[0].revents & (events | POLLHUP | POLLERR)) != 0 &&
         (!stop_.Valid() || (fds[1].revents & POLLIN) == 0);
}

bool EventSender::Deliver(const Event& event) {
  const std::optional<CallbackAddress> address = ReadCallbackAddress(event.callback);
  if (!address) return false;
  UniqueFd socket(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (!socket.Valid()) return false;
  sockaddr_in peer{};
  peer.sin_family = AF_INET;
  peer.sin_port = htons(address->port);
  ::inet_pton(AF_INET, address->host.c_str(), &peer.sin_addr);
  // A non-blocking connect normally returns EINPROGRESS. Its result is known only after the socket
  // turns writable, from SO_ERROR.
  if (::connect(socket.Get(), reinterpret_cast<const sockaddr*>(&peer), sizeof peer) != 0) {
    if (errno != EINPROGRESS || !WaitFor(socket.Get(), POLLOUT)) return false;
    int error = 0;
    socklen_t size = sizeof error;
    if (::getsockopt(socket.Get(), SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0) {
      return false;
    }
  }
  // Connection: close asks the subscriber to end the connection after its answer.
  std::string message = "NOTIFY " + address->path + " HTTP/1.1\r\nHOST: " + address->host + ":" +
                        std::to_string(address->port) +
                        "\r\nCONTENT-TYPE: text/xml; charset=\"utf-8\"\r\nNT: upnp:event\r\n"
                        "NTS: upnp:propchange\r\nSID: " +
                        event.sid + "\r\nSEQ: " + std::to_string(event.seq) +
                        "\r\nCONTENT-LENGTH: " + std::to_string(event.body.size()) +
                        "\r\nConnection: close\r\n\r\n" + event.body;
  for (size_t sent = 0; sent < message.size();) {
    const ssize_t n =
        ::send(socket.Get(), message.data() + sent, message.size() - sent, MSG_NOSIGNAL);
    if (n > 0) {
      sent += static_cast<size_t>(n);
    } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
      if (!WaitFor(socket.Get(), POLLOUT)) return false;
    } else {
      return false;
    }
  }
  // The status line is all that matters of the answer.
  std::string answer;
  char buffer[512];
  // Reads only until the first line ends, or 4096 bytes have come, or the peer stops; the rest of
  // the answer is never read.
  while (answer.find("\r\n") == std::string::npos && answer.size() < 4096) {
    const ssize_t n = ::recv(socket.Get(), buffer, sizeof buffer, 0);
    if (n > 0) {
      answer.append(buffer, static_cast<size_t>(n));
    } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
      if (!WaitFor(socket.Get(), POLLIN)) break;
    } else {
      break;
    }
  }
  const size_t space = answer.find(' ');
  // Delivered means a 2xx status: "HTTP/1.1 200 OK" counts, a 412 or an empty answer does not.
  return answer.starts_with("HTTP/") && space != std::string::npos && space + 1 < answer.size() &&
         answer[space + 1] == '2';
}

}  // namespace vidoria
