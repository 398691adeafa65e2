// The engine's library: the desktop lists and removing (the catalog service), scanning and fast
// start.
#include "engine/engine.h"
#include "engine/scan_input.h"
#include "library/stored_files.h"
#include "library/streaming.h"
#include "platform/file_names.h"

#include <chrono>
#include <functional>

namespace vidoria {

ListResult Engine::LibraryListing() const {
  return catalog_.LibraryListing();
}

void Engine::StoreLibrary() {
  catalog_.StoreLibrary();
}

ListResult Engine::SearchLibrary(std::string_view text) const {
  return catalog_.SearchLibrary(text);
}

// Request threads keep the old library snapshot until PublishLibrary hands them the catalog after
// removal.
void Engine::RemoveFromLibrary(const std::vector<std::string>& names) {
  catalog_.RemoveFromLibrary(names);
  PublishLibrary();
}

std::vector<std::string> Engine::PathsToPlay(std::string_view name) const {
  return catalog_.PathsToPlay(name);
}

// The scanner's afterPass hook calls this, so every finished pass republishes the library to
// request threads.
void Engine::GenerateLibrary() {
  catalog_.GenerateLibrary();
  PublishLibrary();
}

// Each path is checked on its own: refusals keep the input order and are returned to the window,
// while only accepted paths reach the scanner, even when that list is empty.
std::vector<std::string> Engine::QueueDropped(const std::vector<std::string>& paths) {
  std::vector<std::string> accepted;
  std::vector<std::string> refusals;
  for (const std::string& path : paths) {
    if (auto problem = RefuseScanInput(path)) {
      refusals.push_back(std::move(*problem));
    } else {
      accepted.push_back(path);
    }
  }
  scanner_.QueueDropped(accepted);
  return refusals;
}

// Returns ScanInputProblem's verdict unchanged, adding it to the activity log when a path is
// refused.
std::optional<std::string> Engine::RefuseScanInput(const std::string& path) {
  auto problem = ScanInputProblem(path);
  if (problem) activity_.Add(*problem);
  return problem;
}

std::optional<std::string> Engine::QueueFile(std::string path) {
  if (auto problem = RefuseScanInput(path)) return problem;
  scanner_.Queue(std::move(path));
  return std::nullopt;
}

std::optional<std::string> Engine::AddWatchedFolder(std::string path) {
  if (auto problem = RefuseScanInput(path)) return problem;
  scanner_.AddWatchedFolder(std::move(path));
  return std::nullopt;
}

// Runs the timer's pass at once; RunScanPass returns without effect while a pass or a fast start
// is running.
void Engine::ScanWatchedFolders() {
  RunScanPass();
}

void Engine::RemoveWatchedFolders(const std::vector<std::string>& folders) {
  scanner_.RemoveWatchedFolders(folders);
}

void Engine::SetScanHooks(std::function<void()> before, std::function<void()> after) {
  beforeScan_ = std::move(before);
  afterScan_ = std::move(after);
}

void Engine::EnableStreamingTopDown(const std::vector<std::string>& names) {
  QueueStreaming(names);
}

void Engine::EnableStreamingBottomUp(const std::vector<std::string>& names) {
  // Reverses the names before queueing, so {a, b, c} is rewritten c, then b, then a.
  QueueStreaming({names.rbegin(), names.rend()});
}

void Engine::QueueStreaming(const std::vector<std::string>& names) {
  // The files as the library holds them now: the buttons that change it are held until the run
  // is over.
  std::vector<std::string> paths;
  for (const std::string& name : names) {
    // Only names with an mp4 extension are rewritten, and one name may give several paths when
    // more than one entry carries it.
    if (ExtensionOf(name) != "mp4") continue;
    for (std::string& path : catalog_.PathsNamed(name)) paths.push_back(std::move(path));
  }
  fastStart_.Queue(paths);
}

}  // namespace vidoria
