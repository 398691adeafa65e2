#include "server/notifier.h"

#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "server/exceptions.h"
#include "server/log.h"
#include "server/readiness_threads.h"

namespace vidoria {

static_assert(Notifier::kMinReadinessThreads == ReadinessThreads::kMinThreads);
static_assert(Notifier::kMaxReadinessThreads == ReadinessThreads::kMaxThreads);

class Notifier::Impl : public std::enable_shared_from_this<Notifier::Impl> {
 public:
  // The readiness threads ask for a new plan only from calls made by this object's users, while
  // it lives.
  Impl()
      : timers_(
            &Timers::Clock::now, [this](Timers::Clock::time_point at) { WakeFor(at); },
            &Timers::CoarseNow),
        readiness_([this] { Wake(); }) {}

  ~Impl() {
    if (epfd_ >= 0) ::close(epfd_);
    if (wakefd_ >= 0) ::close(wakefd_);
  }

  void Start() {
    std::unique_lock lock(mu_);
    if (running_) return;
    if (epfd_ < 0) {
      epfd_ = ::epoll_create1(EPOLL_CLOEXEC);
      if (epfd_ < 0) throw EOutOfResources(std::string("epoll: ") + std::strerror(errno));
      wakefd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
      if (wakefd_ < 0) throw EOutOfResources(std::string("eventfd: ") + std::strerror(errno));
      epoll_event ev{};
      ev.events = EPOLLIN;
      ev.data.u64 = kWakeId;
      if (::epoll_ctl(epfd_, EPOLL_CTL_ADD, wakefd_, &ev) != 0) {
        throw EOutOfResources(std::string("epoll_ctl: ") + std::strerror(errno));
      }
      readiness_.Open();
    }
    quit_ = false;
    done_ = false;
    try {
      thread_ = std::thread([self = shared_from_this()] { self->Loop(); });
    } catch (const std::system_error& e) {
      throw EOutOfResources(std::string("No notification thread: ") + e.what());
    }
    threadId_ = thread_.get_id();
    running_ = true;
    readiness_.Start();
  }

  bool Running() const {
    std::lock_guard lock(mu_);
    return running_;
  }

  bool OnThread() const {
    std::lock_guard lock(mu_);
    return running_ && std::this_thread::get_id() == threadId_;
  }

  WatchId Watch(int fd, uint32_t events, Handler handler) {
    Start();
    std::lock_guard lock(mu_);
    WatchId id = nextWatch_++;
    epoll_event ev{};
    ev.events = events;
    ev.data.u64 = id;
    if (::epoll_ctl(epfd_, EPOLL_CTL_ADD, fd, &ev) != 0) {
      throw EOutOfResources(std::string("epoll_ctl: ") + std::strerror(errno));
    }
    watches_.emplace(id, std::make_shared<Entry>(fd, std::move(handler)));
    return id;
  }

  WatchId WatchOneShot(int fd, uint32_t events, Handler handler, bool first) {
    Start();
    return readiness_.Watch(fd, events, std::move(handler), first);
  }

  void Modify(WatchId id, uint32_t events) {
    if (id & ReadinessThreads::kIdBit) {
      readiness_.Arm(id, events);
      return;
    }
    std::shared_ptr<Entry> entry;
    {
      std::lock_guard lock(mu_);
      auto it = watches_.find(id);
      if (it == watches_.end()) return;
      entry = it->second;
    }
    // Outside the lock: the watch's owner changes it from one thread at a time and never while
    // it unwatches it, and a kernel call under the lock would hold up every report.
    epoll_event ev{};
    ev.events = events;
    ev.data.u64 = id;
    ::epoll_ctl(epfd_, EPOLL_CTL_MOD, entry->fd, &ev);
  }

  // The notifier's own watches are not one-shot: for them only kDone spares the kernel call.
  void Unwatch(WatchId id, ReadinessThreads::Kernel kernel) {
    if (id & ReadinessThreads::kIdBit) {
      readiness_.Unwatch(id, kernel);
      return;
    }
    std::shared_ptr<Entry> entry;  // its handler is destroyed after the lock is released
    {
      std::lock_guard lock(mu_);
      auto it = watches_.find(id);
      if (it == watches_.end()) return;
      entry = std::move(it->second);
      watches_.erase(it);
    }
    // The caller closes the fd only after this returns, so nothing else can have taken it yet.
    if (kernel != ReadinessThreads::Kernel::kDone) {
      ::epoll_ctl(epfd_, EPOLL_CTL_DEL, entry->fd, nullptr);
    }
  }

  Timers& GetTimers() { return timers_; }
  void LendThisThread() { readiness_.LendCurrent(); }

  void Stop(std::chrono::milliseconds wait, const std::function<void()>& pump) {
    std::unique_lock lock(mu_);
    if (!running_) return;
    quit_ = true;
    Wake();
    const auto deadline = std::chrono::steady_clock::now() + wait;
    // Without the lock: a handler being waited for may watch or arm meanwhile.
    lock.unlock();
    readiness_.Stop(deadline, pump);
    lock.lock();
    while (!done_ && std::chrono::steady_clock::now() < deadline) {
      if (pump) {
        lock.unlock();
        pump();
        lock.lock();
        doneCv_.wait_for(lock, std::chrono::milliseconds(5));
      } else {
        doneCv_.wait_until(lock, deadline);
      }
    }
    const bool ended = done_;
    std::thread thread = std::move(thread_);
    running_ = false;
    lock.unlock();
    if (ended) {
      thread.join();
    } else {
      thread.detach();  // it holds the shared state and ends on its own
    }
  }

 private:
  static constexpr uint64_t kWakeId = 0;  // watch ids count up from 1
  // Shared by the table and the reports under way, which use it without the lock.
  struct Entry {
    Entry(int fd, Handler handler) : fd(fd), handler(std::move(handler)) {}
    const int fd;
    const Handler handler;
  };

  // Lock held or not; the eventfd is valid while the thread runs.
  void Wake() {
    uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(wakefd_, &one, sizeof one);
  }

  // A timer was armed earlier than every other: the loop must recompute its wait, unless it
  // already plans to look again by then (it does every kReadinessCheck while readiness threads
  // run, and every new connection arms a timer).
  void WakeFor(Timers::Clock::time_point at) {
    Start();
    const Timers::Clock::rep planned = plannedLook_.load();
    if (planned == 0 || at.time_since_epoch().count() < planned) Wake();
  }

  void Loop() {
    epoll_event events[128];
    while (!quit_.load()) {
      int timeout = -1;
      // Cleared before the ticks are read: a timer armed from now on wakes the loop unless the
      // wait computed below already ends before its tick.
      plannedLook_.store(0);
      auto next = timers_.NextTick();
      const auto now = Timers::Clock::now();
      if (readiness_.HasThreads()) {
        if (now >= nextReadinessCheck_) {
          readiness_.Check();
          nextReadinessCheck_ = now + kReadinessCheck;
        }
        next = std::min(next, nextReadinessCheck_);
      }
      plannedLook_.store(next.time_since_epoch().count());
      if (next != Timers::Clock::time_point::max()) {
        const auto left = next - Timers::Clock::now();
        const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
        timeout = ms <= 0 ? 0 : static_cast<int>(std::min<long long>(ms, INT_MAX));
      }
      int n = ::epoll_wait(epfd_, events, 128, timeout);
      for (int i = 0; i < n; ++i) {
        if (events[i].data.u64 == kWakeId) {
          uint64_t count;
          [[maybe_unused]] ssize_t r = ::read(wakefd_, &count, sizeof count);
          continue;
        }
        std::shared_ptr<Entry> entry;
        {
          std::lock_guard lock(mu_);
          auto it = watches_.find(events[i].data.u64);
          if (it != watches_.end()) entry = it->second;
        }
        if (!entry) continue;
        try {
          entry->handler(events[i].events);
        } catch (const std::exception& e) {
          LogException("Notification", e);
        }
      }
      timers_.DeliverDue();
    }
    std::lock_guard lock(mu_);
    done_ = true;
    doneCv_.notify_all();
  }

  Timers timers_;
  ReadinessThreads readiness_;
  Timers::Clock::time_point nextReadinessCheck_;  // the notifier thread's own
  // When the notifier thread's wait ends (clock ticks; 0 while it is computing it): written by
  // the notifier thread, read by threads arming timers.
  std::atomic<Timers::Clock::rep> plannedLook_{0};
  std::atomic<bool> quit_{false};  // read by the loop without the lock
  mutable std::mutex mu_;          // guards everything below
  int epfd_ = -1;
  int wakefd_ = -1;
  std::unordered_map<WatchId, std::shared_ptr<Entry>> watches_;
  WatchId nextWatch_ = 1;
  std::thread thread_;
  std::thread::id threadId_;
  bool running_ = false;
  bool done_ = false;
  std::condition_variable doneCv_;
};

Notifier::Notifier() : impl_(std::make_shared<Impl>()) {}
Notifier::~Notifier() {
  Stop();
}
void Notifier::Start() {
  impl_->Start();
}
bool Notifier::Running() const {
  return impl_->Running();
}
bool Notifier::OnNotifierThread() const {
  return impl_->OnThread();
}
WatchId Notifier::Watch(int fd, uint32_t events, Handler handler) {
  return impl_->Watch(fd, events, std::move(handler));
}
void Notifier::Modify(WatchId id, uint32_t events) {
  impl_->Modify(id, events);
}
void Notifier::Unwatch(WatchId id) {
  impl_->Unwatch(id, ReadinessThreads::Kernel::kRemove);
}
void Notifier::Forget(WatchId id) {
  impl_->Unwatch(id, ReadinessThreads::Kernel::kDone);
}
void Notifier::Release(WatchId id) {
  impl_->Unwatch(id, ReadinessThreads::Kernel::kRemoveIfArmed);
}
void Notifier::LendThisThread() {
  impl_->LendThisThread();
}
Timers& Notifier::GetTimers() {
  return impl_->GetTimers();
}
WatchId Notifier::WatchOneShot(int fd, uint32_t events, Handler handler, bool first) {
  return impl_->WatchOneShot(fd, events, std::move(handler), first);
}
void Notifier::Rearm(WatchId id, uint32_t events) {
  impl_->Modify(id, events);
}
void Notifier::Stop(std::chrono::milliseconds wait, const std::function<void()>& pump) {
  impl_->Stop(wait, pump);
}

}  // namespace vidoria
