/*
 * Runs the web server and, while it listens and sharing is on, the media server, over members that
 * the request threads read. Listen events arrive on the server's thread: they bump atomic counters
 * at once and queue a closure through Notify, which DeliverNotifications later runs on the owner's
 * thread. That closure is where sharing starts or stops and where the owner's notifications fire.
 * Publish swaps the snapshot before bumping the generation.
 */
#include "engine/server_service.h"

#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/fs.h"
#include "server/exceptions.h"
#include "site/login_page.h"
#include "upnp/bookmarks.h"
#include "upnp/descriptions.h"
#include "upnp/device_files.h"
#include "web/content_types.h"

namespace vidoria {

ServerService::ServerService(ServerSetup setup)
    : activity_(*setup.activity),
      pages_(*setup.pages),
      wake_(std::move(setup.wake)),
      report_(std::move(setup.report)) {
  contentTypes_ = DefaultContentTypeLines();
  WebContext context{
      .programFolder = setup.programFolder,
      .activity = &activity_,
      .library = &library_,
      .pages = &pages_,
      .access = &access_,
      .mediaFacts = &mediaFacts_,
      .generateLogin = [this](const std::string& message) { GenerateLogin(message, pages_); },
      .now = {}};
  // The context holds pointers into this object's members, so the web server is reset in the
  // destructor before any of them go.
  server_ = std::make_unique<DataServer>(std::move(context), *setup.core, setup.sessions);
  DataServerEvents events;
  events.listenStart = [this](HttpServer&) {
    // Counted here, not in the queued closure, so that WaitForStops sees the count without a Tick.
    ++listenStarts_;
    Notify([this] {
      StartSharing();
      if (notifications_.listening) notifications_.listening();
    });
  };
  events.listenStop = [this](HttpServer&) {
    ++listenStops_;
    Notify([this] {
      StopSharing();
      if (notifications_.stopped) notifications_.stopped();
    });
  };
  events.listenError = [this](HttpServer&, const std::exception& e) {
    // The name and message are copied into the closure because `e` is gone by the time
    // DeliverNotifications runs it.
    Notify([this, name = ExceptionClassName(e), message = std::string(e.what())] {
      if (notifications_.listenFailed) notifications_.listenFailed(name, message);
    });
  };
  server_->SetEvents(std::move(events));
}

ServerService::~ServerService() {
  // Explicit resets fix the order: media server first, then web server, whatever the member order
  // would do.
  mediaServer_.reset();
  server_.reset();
}

void ServerService::Publish(LibraryView view) {
  library_.Publish(std::move(view));
  // After the publication: the media server reads the count first, then the catalog.
  ++generation_;
  if (mediaServer_) mediaServer_->SiteChanged();
}

void ServerService::Start(int port) {
  server_->StartServer(contentTypes_, port);
}

void ServerService::Stop() {
  StopSharing();
  server_->StopServer();
}

void ServerService::WaitForStops(std::chrono::milliseconds limit) {
  const auto giveUp = std::chrono::steady_clock::now() + limit;
  // A limit that passes while counts still differ just returns; the caller cannot tell from here.
  while (listenStops_.load() != listenStarts_.load() && std::chrono::steady_clock::now() < giveUp) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

void ServerService::ReadSharing() {
  sharing_ = ReadSharingSwitch(Stored(kSharingFileName));
}

void ServerService::SetSharing(bool on) {
  sharing_ = on;
  if (!dataFolder_.empty()) {
    if (auto problem = WriteSharingSwitch(Stored(kSharingFileName), on)) report_(*problem);
  }
  if (on) {
    StartSharing();
  } else {
    StopSharing();
  }
}

void ServerService::StartSharing() {
  // Called both from the listening notification and from SetSharing(true); the mediaServer_ check
  // keeps a second call from building another one.
  if (!sharing_ || dataFolder_.empty() || closing_ || mediaServer_ || !Listening()) return;
  std::optional<std::string> problem;
  std::string uuid = DeviceUuid(Stored(kDeviceFileName), problem);
  if (problem) activity_.Add(*problem);
  // Without a device id there is no sharing; any problem was already logged.
  if (uuid.empty()) return;
  MediaServerOptions options;
  options.friendlyName = FriendlyName(HostName().value_or("this computer"));
  options.uuid = std::move(uuid);
  options.mediaPort = std::atoi(Port().c_str());
  options.library = [this] { return library_.Current(); };
  options.listingAllowed = [this] { return !access_.loginRequired.load(); };
  options.siteGeneration = &generation_;
  options.mediaFacts = &mediaFacts_;
  options.bookmarksFile = Stored(kBookmarksFileName);
  options.report = [this](const std::string& line) { activity_.Add(line); };
  mediaServer_ = std::make_unique<MediaServer>(std::move(options));
}

// Request threads never wait for the main thread: a window busy generating pages must not hold
// up every connection. What they report is queued and handed over by the next Tick().
void ServerService::Notify(std::function<void()> toMainThread) {
  {
    std::lock_guard lock(pendingLock_);
    pending_.push_back(std::move(toMainThread));
  }
  if (wake_) wake_();
}

void ServerService::DeliverNotifications() {
  std::deque<std::function<void()>> due;
  {
    std::lock_guard lock(pendingLock_);
    // Swapping keeps the lock brief; anything queued while these run waits for the next call.
    due.swap(pending_);
  }
  for (auto& notification : due) notification();
}

}  // namespace vidoria
