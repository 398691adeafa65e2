// The engine's life: creation, first show, ticks, close and destruction, in the window's order.
#include "engine/engine.h"

#include <filesystem>

#include "engine/scan_input.h"
#include "library/stored_files.h"
#include "platform/atomic_write.h"
#include "platform/autostart.h"
#include "platform/fs.h"
#include "playlists/playlist_names.h"
#include "server/log.h"
#include "site/fixed_pages.h"
#include "site/login_page.h"
#include "upnp/device_files.h"

namespace vidoria {

namespace {

std::string RunningProgram() {
  std::error_code ec;
  const auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : path.string();
}

}  // namespace

Engine::Engine(EngineOptions options)
    : options_(std::move(options)),
      scanner_(catalog_.Library(), catalog_.Folders(), status_,
               Scanner::Hooks{.helperBusy = [this] { return fastStart_.Busy(); },
                              .afterPass = [this] { GenerateLibrary(); },
                              .listFiles =
                                  [this](const std::string& folder, const WalkWatch& watch) {
                                    return WithoutLineBreaks(ListFilesRecursive(folder, watch),
                                                             activity_);
                                  },
                              // The walk's thread: the owner's next tick adds the rows.
                              .walked =
                                  [wake = options_.wake] {
                                    if (wake) wake();
                                  }}) {
  programFolder_ =
      options_.programFolder.empty() ? vidoria::ProgramFolder() : options_.programFolder;
  fastStart_.SetTool(programFolder_ + "faststart");
  server_ = std::make_unique<ServerService>(
      ServerSetup{.programFolder = programFolder_,
                  .activity = &activity_,
                  .pages = &pages_,
                  .core = options_.core ? options_.core : &ProcessCore(),
                  .sessions = options_.sessions,
                  .wake = options_.wake,
                  .report = [this](const std::string& message) { Report(message); }});
}

Engine::~Engine() {
  server_.reset();
}

void Engine::Report(const std::string& message) {
  activity_.Add(message);
  if (options_.reportError) options_.reportError(message);
}

bool Engine::Create() {
  activity_.Add(std::string(kProgramTitle) + " Started");
  dataFolderOk_ = false;
  server_->Access().loginRequired = false;
  server_->Access().loggedIn = false;

  DataFolders folders;
  if (options_.dataFolder.empty()) {
    folders = FindDataFolder(DataHome(options_.env));
  } else {
    folders = {options_.dataFolder, IsFolder(options_.dataFolder)};
  }
  dataFolder_ = folders.dataFolder;
  if (!folders.dataFolderOk) return false;
  dataFolderOk_ = true;
  server_->SetDataFolder(dataFolder_);
  // Without LOG/ the web log falls back to its own folder, and temp/ is only the tools' scratch
  // space: the program goes on, but says so.
  if (const auto made = CreateDataSubfolders(dataFolder_); !made) {
    activity_.Add("Cannot create the data folder's subfolders: " + made.Error().Text());
  }

  StartLog();
  BuildHomePage(pages_);
  GenerateLogin("Please login", pages_);
  BuildLibraryIndexPage(pages_);
  SetLogFolder(dataFolder_ + "LOG/");
  std::error_code ec;
  std::filesystem::create_directories(dataFolder_ + "LOG", ec);

  LoadStoredFiles();
  PublishLibrary();
  LoadStoredSettings();
  server_->ReadSharing();
  server_->Access().SetCredentials(settings_.Current().username, settings_.Current().password);
  status_.Clear();
  return true;
}

void Engine::LoadStoredFiles() {
  // A run killed while it saved leaves its unfinished copy beside the file it was replacing.
  for (const std::string_view name : {kSettingsFileName, kPlaylistsFileName, kLibraryFileName,
                                      kUsersFileName, kFoldersFileName}) {
    const std::vector<std::string> removed = RemoveAbandonedTemporaryFiles(Stored(name));
    if (!removed.empty()) {
      activity_.Add("Removed an unfinished copy of " + std::string(name) +
                    " left by a run that ended while saving it.");
    }
  }
  catalog_.Load(dataFolder_);
}

void Engine::LoadStoredSettings() {
  const SettingsService::Loaded loaded = settings_.Load(dataFolder_);
  if (!loaded.firstStart) {
    Apply(loaded.effects);
    return;
  }
  if (!options_.askFirstRun || !options_.askFirstRun()) return;
  try {
    for (const std::string& folder : FirstRunFolders(options_.env)) scanner_.Queue(folder);
  } catch (const std::exception& e) {
    Report(e.what());
  }
}

void Engine::Apply(const SettingsEffects& effects) {
  // The login first: a server started below must not answer a moment without it.
  if (effects.login) server_->Access().loginRequired = *effects.login;
  if (effects.rescanMinutes) {
    folderInterval_ = std::chrono::milliseconds(int64_t{*effects.rescanMinutes} * 60000);
    nextFolderTick_ = Clock::now() + folderInterval_;
  }
  if (effects.rescan) {
    folderTimerEnabled_ = *effects.rescan;
    nextFolderTick_ = Clock::now() + folderInterval_;
  }
  // The box stays as the user set it; they are told when the desktop did not follow.
  if (effects.autostart == true) {
    if (const auto made = CreateStartupShortcut(RunningProgram(), options_.env); !made) {
      Report("The program could not be set to start when you log in: " + made.Error().Text());
    }
  } else if (effects.autostart == false) {
    if (const auto removed = DeleteStartupShortcut(options_.env); !removed) {
      Report("The program could not be kept from starting when you log in: " +
             removed.Error().Text());
    }
  }
  if (effects.startServer) {
    if (options_.ownerStartsServer) {
      startRequested_ = true;
    } else if (!Listening()) {
      StartServer();
    }
  }
}

void Engine::Shown(Clock::time_point now) {
  firstGenerationAt_ = now + kFirstGenerationDelay;
}

void Engine::Tick(Clock::time_point now) {
  server_->DeliverNotifications();
  fastStart_.Tick();
  if (scanner_.Scanning()) ContinueScanPass();
  if (firstGenerationAt_ && now >= *firstGenerationAt_) {
    firstGenerationAt_.reset();
    FirstGeneration();
  }
  if (!scanner_.ScanTimerEnabled()) {
    scanArmed_ = false;
  } else if (!scanArmed_) {
    scanArmed_ = true;  // a newly enabled timer ticks one period later
    nextScanTick_ = now + kScanTick;
  } else if (now >= nextScanTick_) {
    nextScanTick_ = now + kScanTick;
    RunScanPass();
  }
  if (folderTimerEnabled_ && now >= nextFolderTick_) {
    nextFolderTick_ = now + folderInterval_;
    scanner_.QueueWatchedFolders();
  }
  quietRelease_.Tick(now, server_->Activity());
}

void Engine::RunScanPass() {
  // A tick during a fast start waits for a later one, and so do the hooks: the window's buttons
  // stay as the fast start set them.
  if (scanner_.Scanning() || fastStart_.Busy()) return;
  if (beforeScan_) beforeScan_();
  if (!scanner_.BeginPass()) {
    if (afterScan_) afterScan_();
  }
}

void Engine::ContinueScanPass() {
  // Without a window to come back at once, the rows go in whole as soon as the walk has ended.
  const auto budget = options_.wake ? Clock::duration(kScanSlice) : Clock::duration::max();
  if (scanner_.ContinuePass(budget)) {
    // More rows wait: the owner ticks again once its queued events are served.
    if (options_.wake && scanner_.AddingRows()) options_.wake();
    return;
  }
  if (afterScan_) afterScan_();
}

void Engine::FirstGeneration() {
  catalog_.FirstGeneration();
  PublishLibrary();
}

void Engine::PublishLibrary() {
  server_->Publish(catalog_.Snapshot());
}

void Engine::Close() {
  if (dataFolderOk_) StopAndSave(/*withUsers=*/true);
}

void Engine::Destroy() {
  if (!dataFolderOk_) return;
  StopAndSave(/*withUsers=*/false);
  StopServer();
}

void Engine::StopAndSave(bool withUsers) {
  StopServer();
  // The stop arrives from the server's thread; its notification ("Server stopped." in the
  // window) belongs before the log closes. Every listen that started ends with one stop.
  server_->WaitForStops(std::chrono::seconds(2));
  server_->DeliverNotifications();
  settings_.Store();
  closing_ = true;
  server_->Close();
  // A pass stops at its next file; the rows it added are saved below.
  scanner_.StopPass();
  fastStart_.End();  // the file being rewritten gets its own name back
  activity_.SetClosing(true);
  SaveTables(withUsers);
}

void Engine::SaveTables(bool withUsers) {
  catalog_.Store(withUsers);
}

}  // namespace vidoria
