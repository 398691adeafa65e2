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
#include <deque>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include "server/exceptions.h"
#include "server/log.h"

namespace vidoria {

class Notifier::Impl : public std::enable_shared_from_this<Notifier::Impl> {
 public:
  Impl() : timers_(&Timers::Clock::now, [this](Timers::Clock::time_point at) { WakeFor(at); }) {}

  ~Impl() {
    if (epfd_ >= 0) ::close(epfd_);
    if (wakefd_ >= 0) ::close(wakefd_);
    for (const Slot& slot : slots_) {
      if (slot.epfd >= 0) ::close(slot.epfd);
    }
    if (stopfd_ >= 0) ::close(stopfd_);
    if (handedfd_ >= 0) ::close(handedfd_);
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
      stopfd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
      if (stopfd_ < 0) throw EOutOfResources(std::string("eventfd: ") + std::strerror(errno));
      handedfd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
      if (handedfd_ < 0) throw EOutOfResources(std::string("eventfd: ") + std::strerror(errno));
      for (Slot& slot : slots_) {
        slot.epfd = ::epoll_create1(EPOLL_CLOEXEC);
        if (slot.epfd < 0) throw EOutOfResources(std::string("epoll: ") + std::strerror(errno));
      }
      for (int i = 0; i <= kShared; ++i) {
        Slot& slot = slots_[i];
        // Both level-triggered, in every set: once written, stopfd_ wakes every readiness
        // thread, each in turn; handedfd_ is readable for as long as reports wait in handed_.
        ev.data.u64 = kWakeId;
        if (::epoll_ctl(slot.epfd, EPOLL_CTL_ADD, stopfd_, &ev) != 0) {
          throw EOutOfResources(std::string("epoll_ctl: ") + std::strerror(errno));
        }
        ev.data.u64 = kHandedId;
        if (::epoll_ctl(slot.epfd, EPOLL_CTL_ADD, handedfd_, &ev) != 0) {
          throw EOutOfResources(std::string("epoll_ctl: ") + std::strerror(errno));
        }
        if (i == kShared) continue;
        // Not exclusive (the kernel refuses it for an epoll set): a new connection wakes every
        // waiting thread, and one of them takes it. A busy server has few threads waiting.
        epoll_event shared{};
        shared.events = EPOLLIN;
        shared.data.u64 = kSharedId;
        if (::epoll_ctl(slot.epfd, EPOLL_CTL_ADD, slots_[kShared].epfd, &shared) != 0) {
          throw EOutOfResources(std::string("epoll_ctl: ") + std::strerror(errno));
        }
      }
    }
    uint64_t count;
    [[maybe_unused]] ssize_t r = ::read(stopfd_, &count, sizeof count);  // a past Stop's mark
    quit_ = false;
    done_ = false;
    try {
      thread_ = std::thread([self = shared_from_this()] { self->Loop(); });
    } catch (const std::system_error& e) {
      throw EOutOfResources(std::string("No notification thread: ") + e.what());
    }
    threadId_ = thread_.get_id();
    running_ = true;
    if (oneShotWatches_ > 0) StartReadinessThreads();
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
    watches_.emplace(id, std::make_shared<Entry>(fd, std::move(handler), false, true));
    return id;
  }

  WatchId WatchOneShot(int fd, uint32_t events, Handler handler, bool first) {
    Start();
    std::lock_guard lock(mu_);
    StartReadinessThreads();
    if (readinessThreads_ == 0) throw EOutOfResources("No readiness thread");
    WatchId id = nextWatch_++;
    // A listening socket in the shared set, a connection in the thread's set with the fewest
    // watches, so that the connections that stay are spread evenly over the threads.
    int slot = kShared;
    if (!first) {
      slot = 0;
      for (int i = 1; i < kSlots; ++i) {
        if (slots_[i].watches < slots_[slot].watches) slot = i;
      }
    }
    // Entered first: a report may come before epoll_ctl returns.
    auto entry = std::make_shared<Entry>(fd, std::move(handler), true, false);
    entry->slot = slot;
    watches_.emplace(id, entry);
    ++oneShotWatches_;
    ++slots_[slot].watches;
    // Without events the kernel learns of the fd at its first arming: one call fewer for a
    // socket that is armed as soon as it is set up.
    if (events == 0) return id;
    entry->inKernel = true;
    epoll_event ev{};
    ev.events = events | EPOLLONESHOT;
    ev.data.u64 = id;
    if (::epoll_ctl(slots_[slot].epfd, EPOLL_CTL_ADD, fd, &ev) != 0) {
      const int error = errno;
      watches_.erase(id);
      --oneShotWatches_;
      --slots_[slot].watches;
      throw EOutOfResources(std::string("epoll_ctl: ") + std::strerror(error));
    }
    return id;
  }

  void Modify(WatchId id, uint32_t events) {
    std::shared_ptr<Entry> entry;
    {
      std::lock_guard lock(mu_);
      auto it = watches_.find(id);
      if (it == watches_.end()) return;
      entry = it->second;
    }
    // Outside the lock: the watch's owner arms it from one thread at a time and never while it
    // unwatches it, and a kernel call under the lock would hold up every report and arming.
    epoll_event ev{};
    ev.events = entry->oneShot ? events | EPOLLONESHOT : events;
    ev.data.u64 = id;
    const bool inKernel = entry->inKernel.load(std::memory_order_relaxed);
    const int epfd = entry->oneShot ? slots_[entry->slot].epfd : epfd_;
    if (::epoll_ctl(epfd, inKernel ? EPOLL_CTL_MOD : EPOLL_CTL_ADD, entry->fd, &ev) == 0) {
      entry->inKernel.store(true, std::memory_order_relaxed);
    }
  }

  void Unwatch(WatchId id, bool kernelDone) {
    std::shared_ptr<Entry> entry;  // its handler is destroyed after the lock is released
    {
      std::lock_guard lock(mu_);
      auto it = watches_.find(id);
      if (it == watches_.end()) return;
      entry = std::move(it->second);
      watches_.erase(it);
      if (entry->oneShot) {
        --oneShotWatches_;
        --slots_[entry->slot].watches;
      }
    }
    // The caller closes the fd only after this returns, so nothing else can have taken it yet.
    if (entry->inKernel.load(std::memory_order_relaxed) && !kernelDone) {
      ::epoll_ctl(entry->oneShot ? slots_[entry->slot].epfd : epfd_, EPOLL_CTL_DEL, entry->fd,
                  nullptr);
    }
  }

  Timers& GetTimers() { return timers_; }

  void Stop(std::chrono::milliseconds wait, const std::function<void()>& pump) {
    std::unique_lock lock(mu_);
    if (!running_) return;
    quit_ = true;
    Wake();
    uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(stopfd_, &one, sizeof one);
    const auto deadline = std::chrono::steady_clock::now() + wait;
    const auto allEnded = [&] { return done_ && readinessThreads_ == 0; };
    while (!allEnded() && std::chrono::steady_clock::now() < deadline) {
      if (pump) {
        lock.unlock();
        pump();
        lock.lock();
        doneCv_.wait_for(lock, std::chrono::milliseconds(5));
      } else {
        doneCv_.wait_until(lock, deadline);
      }
    }
    // Readiness threads still busy in a handler end on their own, holding the shared state.
    readinessThreads_ = 0;
    for (Slot& slot : slots_) slot.threads = slot.idle = 0;
    ++generation_;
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
  static constexpr uint64_t kWakeId = 0;
  static constexpr uint64_t kHandedId = UINT64_MAX;  // watch ids count up from 1
  static constexpr uint64_t kSharedId = UINT64_MAX - 1;
  static constexpr uint64_t kLentId = UINT64_MAX - 2;  // minus the slot: a lent set, in kShared
  static constexpr int kBatch = 16;
  // Shared by the table and the reports and armings under way, which use it without the lock.
  struct Entry {
    Entry(int fd, Handler handler, bool oneShot, bool inKernel)
        : fd(fd), handler(std::move(handler)), oneShot(oneShot), inKernel(inKernel) {}
    const int fd;
    const Handler handler;
    const bool oneShot;          // in a slot's set, served by the readiness threads
    std::atomic<bool> inKernel;  // added to its epoll set; written by the watch's owner
    int slot = 0;                // whose set a one-shot watch is in; set before it is shared
  };

  // The readiness threads are spread over kSlots epoll sets, each connection's watch in one of
  // them: a connection is served by the same thread from report to report, which finds its socket
  // and its state still in that processor's cache, and the threads do not contend for one set.
  // Listening sockets are in one more set, kShared, which is in every slot's set: whichever
  // thread waits takes new connections. A slot whose thread is held in a handler lends its set
  // to the others: it is put into kShared (and kShared taken out of it, which the kernel would
  // refuse as a loop) until its thread is back. Threads started for handlers that block wait in
  // kShared itself. Guarded by mu_, except epfd, set once with epfd_.
  struct Slot {
    int epfd = -1;
    int watches = 0;  // one-shot watches in the set
    int threads = 0;  // readiness threads waiting in the set, not written off by a Stop
    int idle = 0;     // of those, waiting in epoll_wait
    uint64_t handled = 0, handledAtCheck = 0;
    bool lent = false;  // in kShared
  };
  static constexpr int kSlots = kMinReadinessThreads;
  static constexpr int kShared = kSlots;
  // One wait's reports: kBatch from the thread's own set, and as many again from each set in it.
  static constexpr int kTaken = (kSlots + 2) * kBatch;

  // The reports one readiness thread took in one wait; its own, except that CheckReadiness
  // may take the ones not yet run. Guarded by mu_.
  struct Batch {
    epoll_event events[kTaken];
    int next = 0, count = 0;
    bool inHandler = false;
    uint64_t begun = 0, begunAtCheck = 0;  // handlers begun, and at the watchdog's last look
  };

  // Lock held. Brings every set up to one readiness thread; a thread that cannot be started is
  // left for the next call.
  void StartReadinessThreads() {
    bool started = false;
    for (int slot = 0; slot < kSlots; ++slot) {
      if (slots_[slot].threads == 0) started = StartReadinessThread(slot) || started;
    }
    // The notifier thread may have planned its wait before any readiness thread ran, with no
    // look at them; without a new plan, reports behind a handler that blocks would never be
    // handed on.
    if (started) Wake();
  }

  // Lock held.
  bool StartReadinessThread(int slot) {
    try {
      std::thread([self = shared_from_this(), generation = generation_, slot] {
        self->ReadinessLoop(generation, slot);
      }).detach();
    } catch (const std::system_error&) {
      return false;
    }
    ++readinessThreads_;
    ++slots_[slot].threads;
    ++slots_[slot].idle;
    return true;
  }

  // A readiness thread: waits in its slot's set itself and runs the handlers of what it learns of.
  // One wait takes up to kBatch reports, run one after the other, so that a busy server does not
  // pay a wait and a wake-up for every report; reports of a handler that blocks are handed on
  // (CheckReadiness).
  void ReadinessLoop(uint64_t generation, int slot) {
    Batch batch;
    Slot& mine = slots_[slot];
    {
      std::lock_guard lock(mu_);
      batches_.push_back(&batch);
    }
    epoll_event got[kTaken];
    for (;;) {
      if (quit_.load()) break;
      std::shared_ptr<Entry> entry;
      epoll_event event{};
      {
        std::lock_guard lock(mu_);
        if (batch.next >= batch.count) TakeHanded(batch);
        if (batch.next < batch.count) {
          event = batch.events[batch.next++];
          ++batch.begun;
          batch.inHandler = true;
          auto it = watches_.find(event.data.u64);
          if (it != watches_.end()) entry = it->second;
          --mine.idle;
        }
      }
      if (!batch.inHandler) {
        const int n = Take(mine.epfd, -1, got, kTaken);
        std::lock_guard lock(mu_);
        batch.next = 0;
        batch.count = n;
        std::copy(got, got + n, batch.events);
        continue;
      }
      if (entry) {
        try {
          entry->handler(event.events);
        } catch (const std::exception& e) {
          LogException("Notification", e);
        }
      }
      entry.reset();
      std::lock_guard lock(mu_);
      batch.inHandler = false;
      if (generation != generation_) {
        LeaveBatch(batch);
        doneCv_.notify_all();
        return;  // written off by a Stop while in the handler
      }
      ++mine.idle;
      ++mine.handled;
    }
    std::lock_guard lock(mu_);
    LeaveBatch(batch);
    // A thread outlasting a Stop's wait was already written off.
    if (generation == generation_) {
      --readinessThreads_;
      --mine.threads;
      --mine.idle;
    }
    doneCv_.notify_all();
  }

  // Waits in `epfd` (without the lock) and returns the watches' reports it took into `out`,
  // those of the sets in it (kShared, and the sets lent to it) taken without waiting, first:
  // the listen queue must not wait behind the answers of the connections it already gave. Sets
  // are two deep at most (a slot's, kShared, a lent one), but a report of a set may be older
  // than a lending that changed them: `depth` keeps a walk from going round.
  int Take(int epfd, int timeout, epoll_event* out, int room, int depth = 0) {
    epoll_event got[kBatch];
    const int n = ::epoll_wait(epfd, got, std::min(room, kBatch), timeout);
    const auto setIn = [](uint64_t id) {
      if (id == kSharedId) return kShared;
      if (id <= kLentId && id > kLentId - kSlots) return static_cast<int>(kLentId - id);
      return -1;
    };
    const auto watch = [&](uint64_t id) {
      return id != kWakeId && id != kHandedId && setIn(id) < 0;
    };
    int own = 0;
    for (int i = 0; i < n; ++i) own += watch(got[i].data.u64) ? 1 : 0;
    int count = 0;
    for (int i = 0; i < n; ++i) {
      const int set = setIn(got[i].data.u64);
      if (set >= 0 && depth < 2) {
        count += Take(slots_[set].epfd, 0, out + count, room - own - count, depth + 1);
      }
    }
    for (int i = 0; i < n; ++i) {
      if (watch(got[i].data.u64)) out[count++] = got[i];
    }
    return count;
  }

  // Lock held. Fills an empty batch from the reports handed on, and empties the eventfd that
  // announces them when it takes the last one (every hand-on wrote it).
  void TakeHanded(Batch& batch) {
    batch.next = batch.count = 0;
    if (handed_.empty()) return;
    while (!handed_.empty() && batch.count < kBatch) {
      batch.events[batch.count++] = handed_.front();
      handed_.pop_front();
    }
    if (handed_.empty()) {
      uint64_t count;
      [[maybe_unused]] ssize_t r = ::read(handedfd_, &count, sizeof count);
    }
  }

  // Lock held. Hands the batch's reports not yet run to the other readiness threads.
  void HandOn(Batch& batch) {
    if (batch.next >= batch.count) return;
    handed_.insert(handed_.end(), batch.events + batch.next, batch.events + batch.count);
    batch.count = batch.next;
    uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(handedfd_, &one, sizeof one);
  }

  // Lock held. A thread that ends takes its batch off the list; reports it did not run wait for
  // the next readiness thread (a report that is lost would never be armed again).
  void LeaveBatch(Batch& batch) {
    HandOn(batch);
    batches_.erase(std::find(batches_.begin(), batches_.end(), &batch));
  }

  // Notifier thread: the reports behind a handler that has run since the last look are handed
  // on; a slot whose threads were all held in handlers since the last look without finishing
  // any lends its set to the others until one is back; and one more readiness thread starts
  // when every one was held so.
  void CheckReadiness() {
    std::lock_guard lock(mu_);
    for (Batch* batch : batches_) {
      if (batch->inHandler && batch->begun == batch->begunAtCheck) HandOn(*batch);
      batch->begunAtCheck = batch->begun;
    }
    bool allHeld = readinessThreads_ > 0;
    for (int i = 0; i <= kShared; ++i) {
      Slot& slot = slots_[i];
      const bool held = slot.idle == 0 && slot.handled == slot.handledAtCheck;
      slot.handledAtCheck = slot.handled;
      if (slot.threads > 0 && !held) allHeld = false;
      if (i < kSlots && slot.lent != (held || slot.threads == 0)) Lend(i, !slot.lent);
    }
    if (allHeld && readinessThreads_ < kMaxReadinessThreads) StartReadinessThread(kShared);
  }

  // Lock held. Puts a slot's set into kShared, where every other thread finds its reports, or
  // takes it back out. The kernel refuses a set inside a set inside itself, so kShared leaves the
  // slot's set meanwhile: its thread, when back, serves its own connections, not new ones.
  void Lend(int i, bool lend) {
    Slot& slot = slots_[i];
    Slot& shared = slots_[kShared];
    epoll_event ev{};
    ev.events = EPOLLIN;
    if (lend) {
      ::epoll_ctl(slot.epfd, EPOLL_CTL_DEL, shared.epfd, nullptr);
      ev.data.u64 = kLentId - i;
      slot.lent = ::epoll_ctl(shared.epfd, EPOLL_CTL_ADD, slot.epfd, &ev) == 0;
      if (!slot.lent) Lend(i, false);  // its new connections back at least
    } else {
      ::epoll_ctl(shared.epfd, EPOLL_CTL_DEL, slot.epfd, nullptr);
      ev.data.u64 = kSharedId;
      ::epoll_ctl(slot.epfd, EPOLL_CTL_ADD, shared.epfd, &ev);
      slot.lent = false;
    }
  }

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
      if (HasReadinessThreads()) {
        if (now >= nextReadinessCheck_) {
          CheckReadiness();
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

  bool HasReadinessThreads() const {
    std::lock_guard lock(mu_);
    return readinessThreads_ > 0;
  }

  Timers timers_;
  Timers::Clock::time_point nextReadinessCheck_;  // the notifier thread's own
  // When the notifier thread's wait ends (clock ticks; 0 while it is computing it): written by
  // the notifier thread, read by threads arming timers.
  std::atomic<Timers::Clock::rep> plannedLook_{0};
  mutable std::mutex mu_;  // guards everything below
  int epfd_ = -1;
  int wakefd_ = -1;
  std::unordered_map<WatchId, std::shared_ptr<Entry>> watches_;
  WatchId nextWatch_ = 1;
  std::thread thread_;
  std::thread::id threadId_;
  bool running_ = false;
  bool done_ = false;
  std::condition_variable doneCv_;
  std::atomic<bool> quit_{false};  // read by the loops without the lock
  // The readiness threads' epoll sets and the eventfd that ends their waits; created with epfd_.
  Slot slots_[kSlots + 1];
  int stopfd_ = -1;
  std::vector<Batch*> batches_;     // every running readiness thread's
  std::deque<epoll_event> handed_;  // reports taken from a batch whose handler blocks
  int handedfd_ = -1;               // readable while handed_ holds reports; created with epfd_
  int oneShotWatches_ = 0;
  int readinessThreads_ = 0;  // running and not written off by a Stop, in every set
  uint64_t generation_ = 0;   // bumped by each Stop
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
  impl_->Unwatch(id, false);
}
void Notifier::Forget(WatchId id) {
  impl_->Unwatch(id, true);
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
