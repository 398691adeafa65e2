#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

#include <sys/epoll.h>
#include <sys/socket.h>

#include <gtest/gtest.h>

#include "server/notifier.h"
#include "server/test_polling.h"
#include "server/worker_pool.h"

namespace vidoria {
namespace {

using namespace std::chrono_literals;

TEST(NotifierTest, ArmingATimerStartsTheThreadThatDeliversItsTicks) {
  Notifier notifier;
  EXPECT_FALSE(notifier.Running());
  std::promise<bool> onNotifier;
  TimerId id = notifier.GetTimers().Create();
  notifier.GetTimers().Enable(id, 20ms, true, true,
                              [&] { onNotifier.set_value(notifier.OnNotifierThread()); });
  EXPECT_TRUE(notifier.Running());
  auto fired = onNotifier.get_future();
  ASSERT_EQ(fired.wait_for(10s), std::future_status::ready);
  EXPECT_TRUE(fired.get());
  EXPECT_FALSE(notifier.OnNotifierThread());
}

TEST(NotifierTest, ReadinessReachesTheHandlerUntilUnwatched) {
  Notifier notifier;
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  std::atomic<int> calls{0};
  std::atomic<uint32_t> lastEvents{0};
  WatchId id = notifier.Watch(fds[0], EPOLLIN, [&](uint32_t events) {
    char buf[16];
    [[maybe_unused]] auto n = ::read(fds[0], buf, sizeof buf);
    lastEvents = events;
    ++calls;
  });
  ASSERT_EQ(::write(fds[1], "x", 1), 1);
  EXPECT_TRUE(WaitFor([&] { return calls == 1; }));
  EXPECT_TRUE(lastEvents & EPOLLIN);

  notifier.Unwatch(id);
  ASSERT_EQ(::write(fds[1], "y", 1), 1);
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(calls, 1);
  ::close(fds[0]);
  ::close(fds[1]);
}

TEST(NotifierTest, TickBecomesAJobOnItsQueue) {
  WorkerPool pool;
  Notifier notifier;
  auto queue = pool.CreateQueue();
  std::promise<bool> ranOnWorker;
  TimerId id = notifier.GetTimers().Create();
  notifier.GetTimers().EnableJob(
      id, 10ms, true, true,
      [&] {
        return MakeJob([&](JobQueue& q) {
          ranOnWorker.set_value(q.Runner() == std::this_thread::get_id() &&
                                !notifier.OnNotifierThread());
        });
      },
      queue);
  auto future = ranOnWorker.get_future();
  ASSERT_EQ(future.wait_for(10s), std::future_status::ready);
  EXPECT_TRUE(future.get());
}

// The thread waits for the earliest tick; one armed earlier, from another thread, must cut the
// wait short, whether the thread waits for a timer or for readiness threads' next look.
TEST(NotifierTest, ATimerArmedEarlierThanTheWaitFiresOnTime) {
  for (const bool readinessThreads : {false, true}) {
    Notifier notifier;
    int pair[2];
    ASSERT_EQ(::pipe(pair), 0);
    WatchId watch = 0;
    if (readinessThreads) watch = notifier.WatchOneShot(pair[0], 0, [](uint32_t) {});
    Timers& timers = notifier.GetTimers();
    timers.Enable(timers.Create(), 30s, true, true, [] {});
    std::this_thread::sleep_for(20ms);  // the thread is in its long wait
    std::promise<void> fired;
    timers.Enable(timers.Create(), 5ms, true, true, [&] { fired.set_value(); });
    // Well before the long tick, which the thread would otherwise have waited for.
    ASSERT_EQ(fired.get_future().wait_for(10s), std::future_status::ready) << readinessThreads;
    if (watch) notifier.Unwatch(watch);
    notifier.Stop();
    ::close(pair[0]);
    ::close(pair[1]);
  }
}

TEST(NotifierTest, StopsAndStartsAgainKeepingItsTimers) {
  Notifier notifier;
  std::atomic<int> fired{0};
  TimerId id = notifier.GetTimers().Create();
  notifier.GetTimers().Enable(id, 10ms, false, false, [&] { ++fired; });
  EXPECT_TRUE(WaitFor([&] { return fired > 0; }));
  notifier.Stop();
  EXPECT_FALSE(notifier.Running());
  int stopped = fired;
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(fired, stopped);
  notifier.Start();
  EXPECT_TRUE(WaitFor([&] { return fired > stopped; }));
}

// Readiness threads: one report per arm, and a handler that blocks does not stall other watches.
TEST(NotifierTest, OneShotWatchReportsOncePerArmOnAReadinessThread) {
  Notifier notifier;
  int a[2], b[2];
  ASSERT_EQ(::pipe(a), 0);
  ASSERT_EQ(::pipe(b), 0);
  std::atomic<int> callsA{0}, callsB{0};
  std::atomic<bool> onNotifier{false};
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  // Never reads: the pipe stays readable, so a level report would repeat without the one-shot.
  WatchId idA = notifier.WatchOneShot(a[0], EPOLLIN, [&](uint32_t) {
    if (notifier.OnNotifierThread()) onNotifier = true;
    if (++callsA == 2) released.wait();  // blocks its readiness thread
  });
  WatchId idB = notifier.WatchOneShot(b[0], EPOLLIN, [&](uint32_t) { ++callsB; });
  ASSERT_EQ(::write(a[1], "x", 1), 1);
  EXPECT_TRUE(WaitFor([&] { return callsA == 1; }));
  // B is served meanwhile; A, still readable, is not reported again before its Rearm.
  ASSERT_EQ(::write(b[1], "y", 1), 1);
  EXPECT_TRUE(WaitFor([&] { return callsB == 1; }));
  EXPECT_EQ(callsA, 1);

  notifier.Rearm(idA, EPOLLIN);
  EXPECT_TRUE(WaitFor([&] { return callsA == 2; }));
  // With A's readiness thread held in its handler, B is still served, again and again.
  for (int i = 2; i <= 4; ++i) {
    notifier.Rearm(idB, EPOLLIN);
    EXPECT_TRUE(WaitFor([&] { return callsB == i; })) << "report " << i;
  }
  EXPECT_FALSE(onNotifier);
  release.set_value();
  notifier.Unwatch(idA);
  notifier.Unwatch(idB);
  notifier.Stop();
  for (int fd : {a[0], a[1], b[0], b[1]}) ::close(fd);
}

// One wait takes every report that is ready, and they run one after the other on that thread.
// When the handler of one of them blocks, the others it took are still served, on another
// readiness thread, instead of waiting behind it.
TEST(NotifierTest, ReportsTakenTogetherAreNotHeldBehindAHandlerThatBlocks) {
  Notifier notifier;
  std::vector<std::array<int, 2>> pipes(10);
  for (auto& p : pipes) ASSERT_EQ(::pipe(p.data()), 0);
  std::vector<WatchId> ids;
  // Both readiness threads held first, so that the reports below pile up and are taken together.
  std::promise<void> open;
  std::shared_future<void> opened = open.get_future().share();
  std::atomic<int> held{0};
  for (int g = 0; g < Notifier::kMinReadinessThreads; ++g) {
    ids.push_back(notifier.WatchOneShot(pipes[g][0], EPOLLIN, [&](uint32_t) {
      ++held;
      opened.wait();
    }));
    ASSERT_EQ(::write(pipes[g][1], "g", 1), 1);
  }
  ASSERT_TRUE(WaitFor([&] { return held == Notifier::kMinReadinessThreads; }));
  const int reports = static_cast<int>(pipes.size()) - Notifier::kMinReadinessThreads;
  std::atomic<int> ran{0};
  std::atomic<bool> first{true};
  for (size_t i = Notifier::kMinReadinessThreads; i < pipes.size(); ++i) {
    ASSERT_EQ(::write(pipes[i][1], "x", 1), 1);
    ids.push_back(notifier.WatchOneShot(pipes[i][0], EPOLLIN, [&](uint32_t) {
      if (first.exchange(false)) WaitFor([&] { return ran == reports - 1; });  // the others first
      ++ran;
    }));
  }
  open.set_value();
  EXPECT_TRUE(WaitFor([&] { return ran == reports; }, 5s)) << ran << " of " << reports;
  for (WatchId id : ids) notifier.Unwatch(id);
  notifier.Stop();
  for (auto& p : pipes) {
    ::close(p[0]);
    ::close(p[1]);
  }
}

// Watches are spread over the readiness threads, each served by one of them; a handler that
// blocks must not stall the watches that share its thread. Several watches made after the one
// that blocks, so that some share its thread whatever the spreading; each is served again and
// again while the handler stays blocked, and a new one (a listening socket) too.
TEST(NotifierTest, AHandlerThatBlocksStallsNoOtherWatch) {
  Notifier notifier;
  std::vector<std::array<int, 2>> pipes(9);
  for (auto& p : pipes) ASSERT_EQ(::pipe(p.data()), 0);
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::atomic<bool> blocked{false};
  std::vector<WatchId> ids;
  ids.push_back(notifier.WatchOneShot(pipes[0][0], EPOLLIN, [&](uint32_t) {
    blocked = true;
    released.wait();
  }));
  std::vector<std::atomic<int>> calls(pipes.size());
  for (size_t i = 1; i < pipes.size(); ++i) {
    const bool listener = i == pipes.size() - 1;
    ids.push_back(notifier.WatchOneShot(
        pipes[i][0], EPOLLIN, [&, i](uint32_t) { ++calls[i]; }, listener));
  }
  ASSERT_EQ(::write(pipes[0][1], "b", 1), 1);
  ASSERT_TRUE(WaitFor([&] { return blocked.load(); }));
  // The pipes stay readable: every arming is reported.
  for (size_t i = 1; i < pipes.size(); ++i) ASSERT_EQ(::write(pipes[i][1], "x", 1), 1);
  for (int round = 1; round <= 3; ++round) {
    for (size_t i = 1; i < pipes.size(); ++i) {
      if (round > 1) notifier.Rearm(ids[i], EPOLLIN);
      EXPECT_TRUE(WaitFor([&] { return calls[i] == round; }, 5s))
          << "watch " << i << ", report " << round;
    }
  }
  release.set_value();
  for (WatchId id : ids) notifier.Unwatch(id);
  notifier.Stop();
  for (auto& p : pipes) {
    ::close(p[0]);
    ::close(p[1]);
  }
}

// A socket is set up with a watch of no events and armed when its set-up ends; until then even
// a peer that already hung up must not be reported (its handler would race the set-up), and once
// armed the waiting readiness must come at once. A watch whose descriptor was closed is
// forgotten without reporting the close.
TEST(NotifierTest, AWatchWithoutEventsReportsNothingUntilItsFirstArming) {
  Notifier notifier;
  int pair[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, pair), 0);
  std::atomic<uint32_t> seen{0};
  std::atomic<int> calls{0};
  WatchId id = notifier.WatchOneShot(pair[0], 0, [&](uint32_t events) {
    seen = events;
    ++calls;
  });
  ASSERT_EQ(::write(pair[1], "x", 1), 1);
  ::close(pair[1]);
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(calls, 0);

  notifier.Rearm(id, EPOLLIN | EPOLLRDHUP);
  EXPECT_TRUE(WaitFor([&] { return calls == 1; }));
  EXPECT_TRUE(seen & EPOLLIN);
  EXPECT_TRUE(seen & EPOLLRDHUP);

  notifier.Rearm(id, EPOLLIN);  // readable still: would be reported again
  EXPECT_TRUE(WaitFor([&] { return calls == 2; }));
  ::close(pair[0]);
  notifier.Forget(id);
  notifier.Rearm(id, EPOLLIN);  // a forgotten watch is no longer known
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(calls, 2);
  notifier.Stop();
}

TEST(NotifierTest, ReleasingAnArmedWatchTakesItOutOfTheKernel) {
  Notifier notifier;
  int pair[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, pair), 0);
  std::atomic<int> before{0}, after{0};
  WatchId id = notifier.WatchOneShot(pair[0], EPOLLIN, [&](uint32_t) { ++before; });
  notifier.Release(id);  // armed and not reported: the kernel must forget the fd too
  // Were it still in the epoll set, watching it again would be refused.
  id = notifier.WatchOneShot(pair[0], EPOLLIN, [&](uint32_t) { ++after; });
  ASSERT_EQ(::write(pair[1], "x", 1), 1);
  EXPECT_TRUE(WaitFor([&] { return after == 1; }));
  EXPECT_EQ(before, 0);
  notifier.Release(id);  // reported and not armed again: closing it is enough
  ::close(pair[0]);
  ::close(pair[1]);
  notifier.Stop();
}

}  // namespace
}  // namespace vidoria
