#include "server/socket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <pthread.h>
#include <signal.h>
#include <sys/epoll.h>
#include <sys/ioctl.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <ctime>

namespace vidoria {

namespace {

void AddressText(const sockaddr_in& address, std::string& addr, std::string& port) {
  char text[INET_ADDRSTRLEN] = {};
  ::inet_ntop(AF_INET, &address.sin_addr, text, sizeof text);
  addr = text;
  port = std::to_string(ntohs(address.sin_port));
}

bool Name(int (*get)(int, sockaddr*, socklen_t*), int fd, std::string& addr, std::string& port) {
  sockaddr_in address{};
  socklen_t length = sizeof address;
  if (get(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) return false;
  AddressText(address, addr, port);
  return true;
}

std::atomic<bool> brokenPipeIgnored{false};

// sendfile has no MSG_NOSIGNAL: SIGPIPE is held back on this thread around the call, and the one
// a broken connection raised is taken before it can be delivered (the caller sees EPIPE).
class SigPipeHeld {
 public:
  SigPipeHeld() {
    sigemptyset(&pipe_);
    sigaddset(&pipe_, SIGPIPE);
    ::pthread_sigmask(SIG_BLOCK, &pipe_, &before_);
  }
  SigPipeHeld(const SigPipeHeld&) = delete;
  SigPipeHeld& operator=(const SigPipeHeld&) = delete;
  ~SigPipeHeld() {
    if (raised_) {
      const timespec now{0, 0};
      while (::sigtimedwait(&pipe_, nullptr, &now) == SIGPIPE) {
      }
    }
    ::pthread_sigmask(SIG_SETMASK, &before_, nullptr);
  }
  void Raised() { raised_ = true; }

 private:
  sigset_t pipe_, before_;
  bool raised_ = false;
};

class PosixSocket final : public Socket {
 public:
  PosixSocket(int fd, const KnownAddresses& known) : fd_(fd), known_(known) {}
  ~PosixSocket() override {
    Unwatch();
    if (fd_ >= 0) ::close(fd_);
  }

  bool LocalName(std::string& addr, std::string& port) override {
    if (!known_.local) return Name(::getsockname, fd_, addr, port);
    AddressText(*known_.local, addr, port);
    return true;
  }
  bool PeerName(std::string& addr, std::string& port) override {
    if (!known_.peer) return Name(::getpeername, fd_, addr, port);
    AddressText(*known_.peer, addr, port);
    return true;
  }

  void Watch(Notifier& notifier, Notifier::Handler handler) override {
    notifier_ = &notifier;
    watch_ = notifier.WatchOneShot(fd_, 0, std::move(handler));
  }
  void Rearm(uint32_t events) override {
    if (watch_) notifier_->Rearm(watch_, events);
  }
  // The socket is closed after it (by Close or on freeing).
  void Unwatch() override {
    if (watch_) notifier_->Release(watch_);
    watch_ = 0;
  }

  Result Receive(char* buffer, size_t size) override {
    ssize_t n;
    do {
      n = ::recv(fd_, buffer, size, 0);
    } while (n < 0 && errno == EINTR);
    if (n > 0) return {Status::kDone, static_cast<size_t>(n)};
    if (n == 0) return {Status::kClosed, 0};
    if (errno == EAGAIN || errno == EWOULDBLOCK) return {Status::kWouldBlock, 0};
    return {Status::kFailed, 0};
  }

  Result Send(const char* data, size_t size, bool more) override {
    ssize_t n;
    do {
      n = ::send(fd_, data, size, MSG_NOSIGNAL | MSG_DONTWAIT | (more ? MSG_MORE : 0));
    } while (n < 0 && errno == EINTR);
    if (n > 0) return {Status::kDone, static_cast<size_t>(n)};
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return {Status::kWouldBlock, 0};
    return {Status::kFailed, 0};
  }

  void Push() override {
    // Setting the option again sends what waits; the listening socket's own setting is on.
    const int on = 1;
    ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  }

  void Cork(bool on) override {
    const int value = on ? 1 : 0;
    ::setsockopt(fd_, IPPROTO_TCP, TCP_CORK, &value, sizeof value);
  }

  bool HasUnread() override {
    int unread = 0;
    return ::ioctl(fd_, FIONREAD, &unread) != 0 || unread > 0;
  }

  Result SendFile(int fd, int64_t offset, size_t size) override {
    off_t position = static_cast<off_t>(offset);
    ssize_t n;
    int error = 0;
    if (brokenPipeIgnored.load(std::memory_order_relaxed)) {
      do {
        n = ::sendfile(fd_, fd, &position, size);
      } while (n < 0 && errno == EINTR);
      error = errno;
    } else {
      SigPipeHeld held;
      do {
        n = ::sendfile(fd_, fd, &position, size);
      } while (n < 0 && errno == EINTR);
      error = errno;  // the guard's own calls may change errno
      if (n < 0 && error == EPIPE) held.Raised();
    }
    if (n > 0) return {Status::kDone, static_cast<size_t>(n)};
    if (n == 0) return {Status::kFileFailed, 0};  // nothing left at the offset: the file shrank
    switch (error) {
      case EAGAIN:
        return {Status::kWouldBlock, 0};
      case EINVAL:
      case ENOSYS:
        // A file system that cannot hand its pages over: read and send instead.
        return Socket::SendFile(fd, offset, size);
      case EIO:
      case ENOMEM:
      case EOVERFLOW:
      case ESPIPE:
        return {Status::kFileFailed, 0};
      default:
        return {Status::kFailed, 0};
    }
  }

  void Close() override {
    if (fd_ < 0) {
      Unwatch();
      return;
    }
    // Our descriptor is the socket's only one (close-on-exec), so closing it sends the FIN and
    // takes it out of the epoll set at once, without a shutdown or an epoll call of its own.
    ::close(fd_);
    fd_ = -1;
    if (watch_) notifier_->Forget(watch_);
    watch_ = 0;
  }

 private:
  int fd_;
  KnownAddresses known_;
  Notifier* notifier_ = nullptr;
  WatchId watch_ = 0;
};

}  // namespace

void IgnoreBrokenPipeSignal() {
  ::signal(SIGPIPE, SIG_IGN);
  brokenPipeIgnored = true;
}

Socket::Result Socket::SendFile(int fd, int64_t offset, size_t size) {
  // As much as asked for, so that each send is as large as a text send would be.
  const std::unique_ptr<char[]> buffer(new char[size]);
  ssize_t n;
  do {
    n = ::pread(fd, buffer.get(), size, static_cast<off_t>(offset));
  } while (n < 0 && errno == EINTR);
  if (n <= 0) return {Status::kFileFailed, 0};
  return Send(buffer.get(), static_cast<size_t>(n), false);
}

std::unique_ptr<Socket> MakePosixSocket(int fd, const KnownAddresses& known) {
  return std::make_unique<PosixSocket>(fd, known);
}

}  // namespace vidoria
