// The readiness threads behind Notifier::WatchOneShot: threads that wait in epoll sets
// themselves and run the handlers of the watches they learn of (see notifier.h for what a
// watcher may expect). Used by the notifier only.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

namespace vidoria {

class ReadinessThreads {
 public:
  using Handler = std::function<void(uint32_t events)>;
  static constexpr int kMinThreads = 2;
  static constexpr int kMaxThreads = 64;
  // Set in the ids of these watches, and never in the notifier's own.
  static constexpr uint64_t kIdBit = uint64_t{1} << 63;

  // `wake` asks the notifier thread to plan its next look again: a thread was started.
  explicit ReadinessThreads(std::function<void()> wake);
  ReadinessThreads(const ReadinessThreads&) = delete;
  ReadinessThreads& operator=(const ReadinessThreads&) = delete;
  ~ReadinessThreads();  // after Stop; threads written off by it keep what they need

  // Creates the epoll sets, once. Throws EOutOfResources.
  void Open();
  // Starts a thread for every set that has none, when there are watches to serve.
  void Start();
  bool HasThreads() const;

  // What an unwatch tells the kernel: Notifier::Unwatch, Forget and Release.
  enum class Kernel { kRemove, kDone, kRemoveIfArmed };
  // As Notifier::WatchOneShot, Rearm, and Unwatch.
  uint64_t Watch(int fd, uint32_t events, Handler handler, bool first);
  void Arm(uint64_t id, uint32_t events);
  void Unwatch(uint64_t id, Kernel kernel);

  // The notifier thread's look, every Notifier::kReadinessCheck.
  void Check();
  // As Notifier::LendThisThread.
  void LendCurrent();

  // Asks the threads to end and waits for them until `deadline`, calling `pump` (when given)
  // every few milliseconds; the ones still in a handler then are written off and end on their own.
  void Stop(std::chrono::steady_clock::time_point deadline, const std::function<void()>& pump);

 private:
  class State;
  std::shared_ptr<State> state_;  // shared with the threads
};

}  // namespace vidoria
