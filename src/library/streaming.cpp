/*
 * Rewrites an MP4 file with an outside fast-start tool. StartStreaming renames the file to a
 * reserved temporary name in the same folder and starts the tool, passing it the temporary copy
 * and the original path. FinishStreaming judges the run only by whether a file exists at the
 * original path again: it deletes the temporary copy if so, or renames it back if not.
 * EnableStreaming does both in order, waiting on the tool in between. The StatusBoard shows
 * progress; ClearStatusOnExit clears it on each way out except a successful start, where the
 * message stays until the finish.
 */
#include "library/streaming.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

#include "platform/file_names.h"
#include "platform/fs.h"

namespace vidoria {

namespace {

// A file that cannot be examined counts as missing: nothing can rewrite it, and no output of the
// tool is trusted that cannot be seen.
bool FileExists(const std::string& path) {
  // Folders count as missing as well, so a folder named like the file is never renamed or taken as
  // the tool's output.
  const OsResult<PathFacts> facts = Stat(path);
  return facts && facts->kind != PathKind::kNone && facts->kind != PathKind::kFolder;
}

// whereIsFile is added to the error so the message says where the video's bytes now are.
void Rename(const std::string& from, const std::string& to, const std::string& whereIsFile) {
  if (std::rename(from.c_str(), to.c_str()) != 0) {
    throw StreamingError("Could not rename " + from + " to " + to + ": " + std::strerror(errno) +
                         ". " + whereIsFile);
  }
}

// Step 8 of every way out, exceptions included.
class ClearStatusOnExit {
 public:
  explicit ClearStatusOnExit(StatusBoard& status) : status_(status) {}
  // Runs on return and during unwinding, so a throw from Rename or from a failed start still
  // clears the board.
  ~ClearStatusOnExit() {
    if (armed_) status_.Clear();
  }
  // Called only after a successful start, so the status stays up while the tool runs.
  void Release() { armed_ = false; }

 private:
  StatusBoard& status_;
  bool armed_ = true;
};

}  // namespace

std::optional<StreamingRun> StartStreaming(const std::string& path,
                                           const std::string& faststartTool, ToolRunner& helper,
                                           StatusBoard& status) {
  ClearStatusOnExit clearStatus(status);
  // A missing or non-MP4 file is skipped without a message; the guard still clears the board.
  if (!FileExists(path) || ExtensionOf(path) != "mp4") return std::nullopt;
  const std::string name = FileNameOf(path);
  // The temporary path is the folder plus this name, so this file would be renamed onto itself and
  // then removed.
  if (name == kStreamingTemporaryName) {
    status.Show("Could not enable streaming on " + name +
                ": the name is reserved for the copy being rewritten");
    return std::nullopt;
  }
  // Checked before any rename, so a busy tool leaves the file where it was.
  if (helper.Busy()) {
    status.Show("Could not enable streaming on " + name + ": the fast-start tool is busy");
    return std::nullopt;
  }

  status.Show("Enabling Streaming on " + name);
  const std::string temporary = FolderOf(path) + kStreamingTemporaryName;
  std::remove(temporary.c_str());  // a leftover of an interrupted run; failing is harmless
  // If this fails, it throws before the tool starts, and the original is still in place.
  Rename(path, temporary, "The file is unchanged.");

  if (OsStatus started = helper.Start({faststartTool, temporary, path}); !started) {
    // The copy goes back to its old name before the error is thrown. If that rename fails too, the
    // error names where the copy is kept.
    Rename(temporary, path, "The file is kept as " + temporary + ".");
    const std::string message =
        "Could not start " + faststartTool + ": " + ErrnoText(started.Error().code);
    status.Show(message);
    throw StreamingError(message);
  }
  clearStatus.Release();  // the status names the file while the tool runs
  return StreamingRun{path, temporary};
}

bool FinishStreaming(const StreamingRun& run, StatusBoard& status) {
  ClearStatusOnExit clearStatus(status);
  // This message is cleared by the guard on return; it is replaced if no output file appears.
  status.Show("Streaming enabled");
  if (FileExists(run.path)) {
    std::remove(run.temporary.c_str());
    return true;
  }
  status.Show("Could not enable streaming");
  // The tool left no file, so the untouched copy gets its old name back.
  Rename(run.temporary, run.path, "The file is kept as " + run.temporary + ".");
  return false;
}

bool EnableStreaming(const std::string& path, const std::string& faststartTool, ToolRunner& helper,
                     StatusBoard& status, const std::function<void()>& pump) {
  const std::optional<StreamingRun> run = StartStreaming(path, faststartTool, helper, status);
  if (!run) return false;
  try {
    // StartStreaming released its guard, so the board is cleared here if waiting throws.
    helper.Wait(pump);
  } catch (...) {
    status.Clear();
    throw;
  }
  return FinishStreaming(*run, status);
}

}  // namespace vidoria
