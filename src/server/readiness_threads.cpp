#include "server/readiness_threads.h"

#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <vector>

#include "server/exceptions.h"
#include "server/log.h"

namespace vidoria {

class ReadinessThreads::State : public std::enable_shared_from_this<ReadinessThreads::State> {
 public:
  explicit State(std::function<void()> wake) : wake_(std::move(wake)) {}

  ~State() {
    for (const Slot& slot : slots_) {
      if (slot.epfd >= 0) ::close(slot.epfd);
    }
    if (stopfd_ >= 0) ::close(stopfd_);
    if (handedfd_ >= 0) ::close(handedfd_);
  }

  void Open() {
    std::lock_guard lock(mu_);
    if (stopfd_ >= 0) return;
    const auto fail = [](const char* what) {
      return EOutOfResources(std::string(what) + ": " + std::strerror(errno));
    };
    stopfd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (stopfd_ < 0) throw fail("eventfd");
    handedfd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (handedfd_ < 0) throw fail("eventfd");
    for (Slot& slot : slots_) {
      slot.epfd = ::epoll_create1(EPOLL_CLOEXEC);
      if (slot.epfd < 0) throw fail("epoll");
    }
    for (int i = 0; i <= kShared; ++i) {
      // Both level-triggered, in every set: once written, stopfd_ wakes every thread, each in
      // turn; handedfd_ is readable for as long as reports wait in handed_.
      epoll_event ev{};
      ev.events = EPOLLIN;
      ev.data.u64 = kStopId;
      if (::epoll_ctl(slots_[i].epfd, EPOLL_CTL_ADD, stopfd_, &ev) != 0) throw fail("epoll_ctl");
      ev.data.u64 = kHandedId;
      if (::epoll_ctl(slots_[i].epfd, EPOLL_CTL_ADD, handedfd_, &ev) != 0) throw fail("epoll_ctl");
      if (i == kShared) continue;
      // Not exclusive (the kernel refuses it for an epoll set): a new connection wakes every
      // waiting thread, and one of them takes it. A busy server has few threads waiting.
      ev.data.u64 = kSharedId;
      if (::epoll_ctl(slots_[i].epfd, EPOLL_CTL_ADD, slots_[kShared].epfd, &ev) != 0) {
        throw fail("epoll_ctl");
      }
    }
  }

  void Start() {
    std::lock_guard lock(mu_);
    uint64_t count;
    [[maybe_unused]] ssize_t r = ::read(stopfd_, &count, sizeof count);  // a past Stop's mark
    quit_ = false;
    if (watches_.size() > 0) StartThreads();
  }

  bool HasThreads() const {
    std::lock_guard lock(mu_);
    return threads_ > 0;
  }

  uint64_t Watch(int fd, uint32_t events, Handler handler, bool first) {
    std::lock_guard lock(mu_);
    StartThreads();
    if (threads_ == 0) throw EOutOfResources("No readiness thread");
    const uint64_t id = nextId_++ | kIdBit;
    // A listening socket in the shared set, a connection in the slot's set with the fewest
    // watches, so that the connections that stay are spread evenly over the threads.
    int slot = kShared;
    if (!first) {
      slot = 0;
      for (int i = 1; i < kSlots; ++i) {
        if (slots_[i].watches < slots_[slot].watches) slot = i;
      }
    }
    // Entered first: a report may come before epoll_ctl returns.
    auto entry = std::make_shared<Entry>(fd, std::move(handler), slot);
    watches_.emplace(id, entry);
    ++slots_[slot].watches;
    // Without events the kernel learns of the fd at its first arming: one call fewer for a
    // socket that is armed as soon as it is set up.
    if (events == 0) return id;
    entry->inKernel = true;
    entry->armed = true;
    epoll_event ev{};
    ev.events = events | EPOLLONESHOT;
    ev.data.u64 = id;
    if (::epoll_ctl(slots_[slot].epfd, EPOLL_CTL_ADD, fd, &ev) != 0) {
      const int error = errno;
      watches_.erase(id);
      --slots_[slot].watches;
      throw EOutOfResources(std::string("epoll_ctl: ") + std::strerror(error));
    }
    return id;
  }

  void Arm(uint64_t id, uint32_t events) {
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
    ev.events = events | EPOLLONESHOT;
    ev.data.u64 = id;
    const int op = entry->inKernel.load(std::memory_order_relaxed) ? EPOLL_CTL_MOD : EPOLL_CTL_ADD;
    entry->armed.store(true, std::memory_order_relaxed);
    if (::epoll_ctl(slots_[entry->slot].epfd, op, entry->fd, &ev) == 0) {
      entry->inKernel.store(true, std::memory_order_relaxed);
    }
  }

  void Unwatch(uint64_t id, Kernel kernel) {
    std::shared_ptr<Entry> entry;  // its handler is destroyed after the lock is released
    {
      std::lock_guard lock(mu_);
      auto it = watches_.find(id);
      if (it == watches_.end()) return;
      entry = std::move(it->second);
      watches_.erase(it);
      --slots_[entry->slot].watches;
    }
    // The caller closes the fd only after this returns, so nothing else can have taken it yet.
    const bool remove = kernel == Kernel::kRemove || (kernel == Kernel::kRemoveIfArmed &&
                                                      entry->armed.load(std::memory_order_relaxed));
    if (entry->inKernel.load(std::memory_order_relaxed) && remove) {
      ::epoll_ctl(slots_[entry->slot].epfd, EPOLL_CTL_DEL, entry->fd, nullptr);
    }
  }

  // The reports behind a handler that has not returned since the last look are handed on; a
  // slot whose threads were all held in handlers since the last look without finishing any
  // lends its set to the others until one is back; and one more thread starts when every one
  // was held so.
  void Check() {
    std::lock_guard lock(mu_);
    for (Batch* batch : batches_) {
      if (batch->inHandler && batch->begun == batch->begunAtCheck) HandOn(*batch);
      batch->begunAtCheck = batch->begun;
    }
    bool allHeld = threads_ > 0;
    for (int i = 0; i <= kShared; ++i) {
      Slot& slot = slots_[i];
      const bool held = slot.idle == 0 && slot.handled == slot.handledAtCheck;
      slot.handledAtCheck = slot.handled;
      if (slot.threads > 0 && !held) allHeld = false;
      if (i < kSlots && slot.lent != (held || slot.threads == 0)) Lend(i, !slot.lent);
    }
    if (allHeld && threads_ < kMaxThreads) StartThread(kShared);
  }

  // The calling thread's batch goes to the others and its set is lent, at once: its handler
  // said it will not return soon.
  void LendCurrent() {
    if (current_.state != this) return;  // not one of these threads
    std::lock_guard lock(mu_);
    HandOn(*current_.batch);
    const int i = current_.slot;
    if (i >= kSlots || slots_[i].lent || slots_[i].threads == 0) return;
    // Some thread must still wait in kShared, where the lent set goes.
    bool served = slots_[kShared].threads > 0;
    for (int j = 0; j < kSlots; ++j) {
      if (j != i && !slots_[j].lent && slots_[j].threads > 0) served = true;
    }
    if (served) Lend(i, true);
  }

  void Stop(std::chrono::steady_clock::time_point deadline, const std::function<void()>& pump) {
    std::unique_lock lock(mu_);
    quit_ = true;
    uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(stopfd_, &one, sizeof one);
    while (threads_ > 0 && std::chrono::steady_clock::now() < deadline) {
      if (pump) {
        lock.unlock();
        pump();
        lock.lock();
        endedCv_.wait_for(lock, std::chrono::milliseconds(5));
      } else {
        endedCv_.wait_until(lock, deadline);
      }
    }
    // Threads still busy in a handler end on their own, holding this state.
    threads_ = 0;
    for (Slot& slot : slots_) slot.threads = slot.idle = 0;
    ++generation_;
  }

 private:
  static constexpr uint64_t kStopId = 0;
  static constexpr uint64_t kHandedId = UINT64_MAX;  // watch ids have kIdBit and count up
  static constexpr uint64_t kSharedId = UINT64_MAX - 1;
  static constexpr uint64_t kLentId = UINT64_MAX - 2;  // minus the slot: a lent set, in kShared
  static constexpr int kBatch = 16;

  // Shared by the table and the reports and armings under way, which use it without the lock.
  struct Entry {
    Entry(int fd, Handler handler, int slot) : fd(fd), handler(std::move(handler)), slot(slot) {}
    const int fd;
    const Handler handler;
    const int slot;                     // whose set it is in
    std::atomic<bool> inKernel{false};  // added to its set; written by the watch's owner
    // Armed for a report and not reported since: set by the watch's owner, cleared by the thread
    // that takes the report. A one-shot watch that is not armed cannot report.
    std::atomic<bool> armed{false};
  };

  // The threads are spread over kSlots epoll sets, each connection's watch in one of them: a
  // connection is served by the same thread from report to report, which finds its socket and
  // its state still in that processor's cache, and the threads do not contend for one set.
  // Listening sockets are in one more set, kShared, which is in every slot's set: whichever thread
  // waits takes new connections. A slot whose thread is held in a handler lends its set to the
  // others: it is put into kShared (and kShared taken out of it, which the kernel would refuse as
  // a loop) until its thread is back. Threads started for handlers that block wait in kShared
  // itself. Guarded by mu_, except epfd, set once by Open.
  struct Slot {
    int epfd = -1;
    int watches = 0;  // watches in the set
    int threads = 0;  // threads waiting in the set, not written off by a Stop
    int idle = 0;     // of those, waiting in epoll_wait
    uint64_t handled = 0, handledAtCheck = 0;
    bool lent = false;  // in kShared
  };
  static constexpr int kSlots = kMinThreads;
  static constexpr int kShared = kSlots;
  // One wait's reports: kBatch from the thread's own set, and as many again from each set in it.
  static constexpr int kTaken = (kSlots + 2) * kBatch;

  // The reports one thread took in one wait; its own, except that Check may take the ones not
  // yet run. Guarded by mu_.
  struct Batch {
    epoll_event events[kTaken];
    int next = 0, count = 0;
    bool inHandler = false;
    uint64_t begun = 0, begunAtCheck = 0;  // handlers begun, and at the last look
  };

  // Lock held. Brings every slot up to one thread; a thread that cannot be started is left for
  // the next call.
  void StartThreads() {
    bool started = false;
    for (int slot = 0; slot < kSlots; ++slot) {
      if (slots_[slot].threads == 0) started = StartThread(slot) || started;
    }
    // The notifier thread may have planned its wait before any thread ran, with no look at
    // them; without a new plan, reports behind a handler that blocks would never be handed on.
    if (started) wake_();
  }

  // Lock held.
  bool StartThread(int slot) {
    try {
      std::thread([self = shared_from_this(), generation = generation_, slot] {
        self->Loop(generation, slot);
      }).detach();
    } catch (const std::system_error&) {
      return false;
    }
    ++threads_;
    ++slots_[slot].threads;
    ++slots_[slot].idle;
    return true;
  }

  // A thread: waits in its slot's set itself and runs the handlers of what it learns of. One
  // wait takes up to kBatch reports of its own, run one after the other, so that a busy server
  // does not pay a wait and a wake-up for every report; reports of a handler that blocks are
  // handed on (Check).
  void Loop(uint64_t generation, int slot) {
    Batch batch;
    current_ = {this, &batch, slot};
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
          if (it != watches_.end()) {
            entry = it->second;
            entry->armed.store(false, std::memory_order_relaxed);
          }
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
        endedCv_.notify_all();
        return;  // written off by a Stop while in the handler
      }
      ++mine.idle;
      ++mine.handled;
      if (mine.lent && slot < kSlots) Lend(slot, false);  // back: its set is its own again
    }
    std::lock_guard lock(mu_);
    LeaveBatch(batch);
    // A thread outlasting a Stop's wait was already written off.
    if (generation == generation_) {
      --threads_;
      --mine.threads;
      --mine.idle;
    }
    endedCv_.notify_all();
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
      return id != kStopId && id != kHandedId && setIn(id) < 0;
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

  // Lock held. Hands the batch's reports not yet run to the other threads.
  void HandOn(Batch& batch) {
    if (batch.next >= batch.count) return;
    handed_.insert(handed_.end(), batch.events + batch.next, batch.events + batch.count);
    batch.count = batch.next;
    uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(handedfd_, &one, sizeof one);
  }

  // Lock held. A thread that ends takes its batch off the list; reports it did not run wait for
  // the next thread (a report that is lost would never be armed again).
  void LeaveBatch(Batch& batch) {
    HandOn(batch);
    batches_.erase(std::find(batches_.begin(), batches_.end(), &batch));
  }

  // The readiness thread running on this thread, for LendCurrent; set by Loop.
  struct Current {
    const State* state;
    Batch* batch;
    int slot;
  };
  static inline thread_local Current current_;  // zero until a Loop sets it

  const std::function<void()> wake_;
  std::atomic<bool> quit_{false};  // read by the threads without the lock
  mutable std::mutex mu_;          // guards everything below
  std::condition_variable endedCv_;
  Slot slots_[kSlots + 1];
  int stopfd_ = -1;    // ends the threads' waits; created by Open
  int handedfd_ = -1;  // readable while handed_ holds reports; created by Open
  std::unordered_map<uint64_t, std::shared_ptr<Entry>> watches_;
  uint64_t nextId_ = 1;
  std::vector<Batch*> batches_;     // every running thread's
  std::deque<epoll_event> handed_;  // reports taken from a batch whose handler blocks
  int threads_ = 0;                 // running and not written off by a Stop, in every set
  uint64_t generation_ = 0;         // bumped by each Stop
};

ReadinessThreads::ReadinessThreads(std::function<void()> wake)
    : state_(std::make_shared<State>(std::move(wake))) {}
ReadinessThreads::~ReadinessThreads() = default;
void ReadinessThreads::Open() {
  state_->Open();
}
void ReadinessThreads::Start() {
  state_->Start();
}
bool ReadinessThreads::HasThreads() const {
  return state_->HasThreads();
}
uint64_t ReadinessThreads::Watch(int fd, uint32_t events, Handler handler, bool first) {
  return state_->Watch(fd, events, std::move(handler), first);
}
void ReadinessThreads::Arm(uint64_t id, uint32_t events) {
  state_->Arm(id, events);
}
void ReadinessThreads::Unwatch(uint64_t id, Kernel kernel) {
  state_->Unwatch(id, kernel);
}
void ReadinessThreads::Check() {
  state_->Check();
}
void ReadinessThreads::LendCurrent() {
  state_->LendCurrent();
}
void ReadinessThreads::Stop(std::chrono::steady_clock::time_point deadline,
                            const std::function<void()>& pump) {
  state_->Stop(deadline, pump);
}

}  // namespace vidoria
