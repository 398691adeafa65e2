// The fast-start service ("Enable streaming for PC"): mp4 files rewritten in turn by the faststart
// tool (library/streaming.h), so that they play while they download.
//
// The owner never waits: Tick() finishes a file once its tool has ended and starts the next. A
// failure is reported and the next file goes on. End() ends the tool (the file gets its own name
// back) and starts no further file. The hook set by SetEndedHook runs when the last file is done
// (at once when there is none to do); paths queued while a run goes on join it.
//
// Threads: the owner's (main) thread only. The tool is a child process that ToolRunner watches;
// its output and end reach this service through Tick().
#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "library/activity_log.h"
#include "library/streaming.h"
#include "platform/process_runner_tool.h"

namespace vidoria {

class FastStartService {
 public:
  using Report = std::function<void(const std::string& message)>;

  FastStartService(StatusBoard& status, Report report)
      : status_(status), report_(std::move(report)) {}

  // The faststart tool to run (the program folder's).
  void SetTool(std::string path) { tool_ = std::move(path); }
  // Main thread; may be empty: the window gives its buttons back.
  void SetEndedHook(std::function<void()> ended) { ended_ = std::move(ended); }

  // Queues the files in this order; starts the first when no run goes on.
  void Queue(const std::vector<std::string>& paths);
  bool Running() const { return run_.has_value() || !queue_.empty(); }
  // A run goes on or its tool is still ending: no scan pass may start now.
  bool Busy() const { return runner_.Busy() || Running(); }

  void Tick();
  // Ends the run for good: the tool stops, its file gets its own name back, nothing more starts.
  void End();

 private:
  void StartNext();
  void Finish();

  StatusBoard& status_;
  const Report report_;
  std::string tool_;
  std::function<void()> ended_;
  bool endedForGood_ = false;
  std::deque<std::string> queue_;    // files waiting for the tool
  std::optional<StreamingRun> run_;  // the file the tool rewrites now
  ToolRunner runner_;
};

}  // namespace vidoria
