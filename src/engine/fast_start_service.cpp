/*
 * Paths are run through the faststart tool one at a time. Tick finishes a file once the runner is
 * idle and starts the next. A start that throws is reported and skipped, and the ended hook runs
 * when the queue empties or End stops everything.
 */
#include "engine/fast_start_service.h"

#include <chrono>

namespace vidoria {

void FastStartService::Queue(const std::vector<std::string>& paths) {
  // Running is read before the insert, because a non-empty queue always counts as running.
  const bool running = Running();
  queue_.insert(queue_.end(), paths.begin(), paths.end());
  if (!running) StartNext();
}

void FastStartService::Tick() {
  runner_.Pump();
  if (run_ && !runner_.Busy()) {
    Finish();
    StartNext();
  }
}

void FastStartService::StartNext() {
  while (!queue_.empty() && !endedForGood_) {
    const std::string path = std::move(queue_.front());
    queue_.pop_front();
    try {
      run_ = StartStreaming(path, tool_, runner_, status_);
      if (run_) return;
    } catch (const StreamingError& e) {
      report_(e.what());
    }
  }
  queue_.clear();
  if (ended_) ended_();
}

void FastStartService::Finish() {
  const StreamingRun run = std::move(*run_);
  run_.reset();
  try {
    FinishStreaming(run, status_);
  } catch (const StreamingError& e) {
    report_(e.what());
  }
}

void FastStartService::End() {
  endedForGood_ = true;
  queue_.clear();
  if (run_) {
    runner_.Stop();
    // Stop returns once the tool has ended; the end reaches Busy() through the pump.
    runner_.Wait({}, std::chrono::milliseconds(1));
    Finish();
    if (ended_) ended_();
  }
  runner_.Stop();  // only the tool this program started
}

}  // namespace vidoria
