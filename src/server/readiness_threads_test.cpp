#include "server/readiness_threads.h"

#include <sys/epoll.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <future>
#include <vector>

#include <gtest/gtest.h>

#include "server/test_polling.h"

namespace vidoria {
namespace {

using namespace std::chrono_literals;

// Without a notifier nothing looks at the threads, so only the handler's own lending can move
// the work of its thread: the watches spread onto it (every other one) and the reports it took
// with its own must all be served while it stays in its handler, and again after re-arming.
TEST(ReadinessThreadsTest, AHandlerThatLendsItsThreadLeavesNothingWaitingBehindIt) {
  ReadinessThreads threads([] {});
  threads.Open();
  std::vector<std::array<int, 2>> pipes(7);
  for (auto& p : pipes) ASSERT_EQ(::pipe(p.data()), 0);
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::atomic<bool> lent{false};
  std::vector<uint64_t> ids;
  ids.push_back(threads.Watch(
      pipes[0][0], EPOLLIN,
      [&](uint32_t) {
        threads.LendCurrent();
        lent = true;
        released.wait();
      },
      false));
  std::vector<std::atomic<int>> calls(pipes.size());
  for (size_t i = 1; i < pipes.size(); ++i) {
    ids.push_back(threads.Watch(
        pipes[i][0], EPOLLIN, [&, i](uint32_t) { ++calls[i]; }, false));
  }
  ASSERT_EQ(::write(pipes[0][1], "b", 1), 1);
  ASSERT_TRUE(WaitFor([&] { return lent.load(); }));
  for (size_t i = 1; i < pipes.size(); ++i) ASSERT_EQ(::write(pipes[i][1], "x", 1), 1);
  // Round 3 after the handler returned: its thread serves its own watches again.
  for (int round = 1; round <= 3; ++round) {
    if (round == 3) release.set_value();
    for (size_t i = 1; i < pipes.size(); ++i) {
      if (round > 1) threads.Arm(ids[i], EPOLLIN);
      EXPECT_TRUE(WaitFor([&] { return calls[i] == round; }))
          << "watch " << i << ", report " << round;
    }
  }
  for (uint64_t id : ids) threads.Unwatch(id, ReadinessThreads::Kernel::kRemove);
  threads.Stop(std::chrono::steady_clock::now() + 5s, {});
  for (auto& p : pipes) {
    ::close(p[0]);
    ::close(p[1]);
  }
}

}  // namespace
}  // namespace vidoria
