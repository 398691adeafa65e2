// For tests that wait for work done on other threads: the condition is looked at every few
// milliseconds, and a timeout only bounds a failing test.
#pragma once

#include <chrono>
#include <thread>

namespace vidoria {

template <class Pred>
bool WaitFor(Pred pred, std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!pred()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace vidoria
