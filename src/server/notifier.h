// The notification thread: one epoll loop that turns socket readiness and timer ticks into work.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

#include "server/timers.h"

namespace vidoria {

using WatchId = uint64_t;

// One background thread, started by the first Watch or timer that needs it. Handlers and timer
// callbacks run on that thread and must only hand work on (post jobs); they never block.
// Every member may be called from any thread.
//
// One-shot watches (WatchOneShot) are served instead by readiness threads that wait in epoll
// themselves: the thread that learns of a readiness runs its handler, and that handler may run
// program code (a connection's job, see JobQueue::RunOrPost) and may block. A watch reports one
// readiness and then nothing until Rearm, so one handler call per watch runs at a time. There
// are kMinReadinessThreads of them, each with its own epoll set, and each watch is in one of the
// sets (the one with the fewest), so a connection is served by the same thread from report to
// report; watches made `first` (listening sockets) are served by whichever thread waits. A thread
// takes every report that is ready in one wait (up to 16 of its own) and runs them one after the
// other. At the notifier thread's looks (every kReadinessCheck): reports still waiting behind a
// handler that has not returned since the last look are handed to another readiness thread; a
// thread held so lends its set to the others until it is back; and when every thread is held
// so, one more is started, up to kMaxReadinessThreads. Handlers that block thus hold up the others
// for two looks at most; one that knows it will run long lends its thread at once. The threads end
// only with Stop; reports they took and did not run wait for the next Start.
//
// A watch's Modify or Rearm must not run at the same time as its Unwatch or Forget: its owner
// calls them from one thread at a time (a connection's or the listener's jobs), since the kernel
// is told outside the notifier's lock and an fd closed and reused meanwhile would be re-armed for
// somebody else.
class Notifier {
 public:
  // Called with the epoll event mask (EPOLLIN, EPOLLOUT, EPOLLHUP, ...).
  using Handler = std::function<void(uint32_t events)>;
  static constexpr std::chrono::milliseconds kStopWait{10000};
  static constexpr int kMinReadinessThreads = 2;
  static constexpr int kMaxReadinessThreads = 64;
  static constexpr std::chrono::milliseconds kReadinessCheck{50};

  Notifier();
  Notifier(const Notifier&) = delete;
  Notifier& operator=(const Notifier&) = delete;
  ~Notifier();  // Stop()

  // Starts the thread when it is not running and waits until it is ready. Throws
  // EOutOfResources when the thread or its epoll set cannot be created.
  void Start();
  bool Running() const;
  bool OnNotifierThread() const;

  // Registers `fd` for `events`; the fd stays owned by the caller, who must Unwatch before
  // closing it. Throws EOutOfResources when the kernel refuses the registration.
  WatchId Watch(int fd, uint32_t events, Handler handler);
  void Modify(WatchId id, uint32_t events);
  // After Unwatch returns, the handler is not called for new events; a call already under way on
  // the notifier thread may still finish, so handlers hold their targets weakly.
  void Unwatch(WatchId id);
  // Registers `fd` for one report of `events`, delivered on a readiness thread; later reports
  // wait for Rearm. With `events` 0 nothing is reported (not even a hang-up) until the first
  // Rearm. Throws as Watch, or EOutOfResources when no readiness thread can be started. A watch
  // made `first` is served by any readiness thread, and its reports run before the others taken
  // in the same wait (a listening socket, whose queue must not wait behind the answers of the
  // connections it already gave).
  WatchId WatchOneShot(int fd, uint32_t events, Handler handler, bool first = false);
  // Arms a one-shot watch again for `events`: readiness there is now is reported at once.
  void Rearm(WatchId id, uint32_t events);
  // Unwatch without a call to the kernel, for a one-shot watch that cannot report any more: its
  // fd is closed (which took it out of the epoll set), or it reported and was not armed again. In
  // the second case the fd must be closed before anything watches it again. A report under way
  // may still finish, as with Unwatch.
  void Forget(WatchId id);
  // Unwatch of a one-shot watch whose fd is closed next: the kernel is told only when the watch
  // is armed, since one that reported and was not armed again cannot report, and the close takes
  // it out of the epoll set.
  void Release(WatchId id);

  // Called by a handler on a readiness thread that will not return soon (a listener taking a
  // burst of connections): the reports its thread took with it, and the watches that thread
  // serves, go to the other readiness threads until it is back, at once rather than at the next
  // look. Elsewhere it does nothing.
  void LendThisThread();

  // The timers whose ticks this thread delivers; arming one starts the thread.
  Timers& GetTimers();

  // Ends the thread and the readiness threads, waiting up to `wait` for them and calling `pump`
  // (when given) every few milliseconds meanwhile, so that a handler waiting for the caller's
  // thread can finish. Watches and timers stay registered but are not served until Start is
  // called again.
  void Stop(std::chrono::milliseconds wait = kStopWait, const std::function<void()>& pump = {});

 private:
  class Impl;
  std::shared_ptr<Impl> impl_;
};

}  // namespace vidoria
