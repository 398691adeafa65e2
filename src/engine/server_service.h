// The server service: the web server (web/data_server.h) and, while it listens and sharing is
// on, the media server for TVs (upnp/media_server.h), with what their request threads read: the
// published catalog snapshot, the access state and the media facts.
//
// Threads: made, driven and destroyed on the owner's (main) thread. Request threads read the
// snapshot (LibraryViewHolder), the access state (AccessState) and the page buffers, each
// thread-safe, and never wait for the owner: what they report (listening, stopped, a failed
// listen) queues under pendingLock_ until DeliverNotifications(), which the engine's Tick()
// calls; the listen counts and the publication count are atomics.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "library/activity_log.h"
#include "server/core_runtime.h"
#include "server/session_store.h"
#include "site/page_buffers.h"
#include "upnp/media_server.h"
#include "web/access.h"
#include "web/data_server.h"
#include "web/library_view.h"
#include "web/media_facts_cache.h"

namespace vidoria {

// The server's notifications, handed to the main thread by Tick(). Each may be empty.
struct ServerNotifications {
  std::function<void()> listening;
  std::function<void()> stopped;
  // The exception's class name and message, e.g. "EWinSockException" and "Error 10048 ...".
  std::function<void(const std::string& className, const std::string& message)> listenFailed;
};

struct ServerSetup {
  std::string programFolder;
  ActivityLog* activity = nullptr;
  PageBuffers* pages = nullptr;
  CoreRuntime* core = nullptr;
  SessionStore* sessions = nullptr;  // nullptr = the process's store
  std::function<void()> wake;        // something waits for DeliverNotifications; any thread
  std::function<void(const std::string&)> report;  // an error the user must see; main thread
};

class ServerService {
 public:
  explicit ServerService(ServerSetup setup);
  ServerService(const ServerService&) = delete;
  ServerService& operator=(const ServerService&) = delete;
  // The media server first, then the web server, while everything their handlers read exists.
  ~ServerService();

  void SetNotifications(ServerNotifications notifications) {
    notifications_ = std::move(notifications);
  }
  // Runs what request threads reported since the last call.
  void DeliverNotifications();

  // What request threads read.
  AccessState& Access() { return access_; }
  void Publish(LibraryView view);
  std::shared_ptr<const LibraryView> Published() const { return library_.Current(); }
  // Counted by every publication; TVs see it as the system update id.
  uint32_t Generation() const { return generation_.load(); }

  // Listens on `port`; the outcome arrives as a notification.
  void Start(int port);
  // Stops the media server and the web server.
  void Stop();
  // Waits up to `limit` for every listen that started to have stopped.
  void WaitForStops(std::chrono::milliseconds limit);
  bool Listening() const { return server_->Listening(); }
  std::string Port() const { return server_->LocalPort(); }
  uint64_t TakeBytesSent() { return server_->TakeBytesSent(); }
  uint64_t Activity() const { return server_->Activity(); }

  // ---- Sharing with TVs and players. It runs while the server listens and the switch is on.
  // The device's files live in `dataFolder` ("" until known: sharing never starts then).
  void SetDataFolder(std::string dataFolder) { dataFolder_ = std::move(dataFolder); }
  bool Sharing() const { return sharing_; }
  // The switch, stored at once in its own file (upnp/device_files.h), and applied at once.
  void SetSharing(bool on);
  // The stored switch, read at start-up.
  void ReadSharing();
  bool SharingRunning() const { return mediaServer_ != nullptr; }
  // No more sharing starts (the program closes).
  void Close() { closing_ = true; }

 private:
  void StartSharing();
  void StopSharing() { mediaServer_.reset(); }
  void Notify(std::function<void()> toMainThread);  // from request threads
  std::string Stored(std::string_view name) const { return dataFolder_ + std::string(name); }

  ActivityLog& activity_;
  PageBuffers& pages_;
  const std::function<void()> wake_;
  const std::function<void(const std::string&)> report_;
  std::string dataFolder_;                 // main thread
  bool closing_ = false;                   // main thread
  bool sharing_ = true;                    // the stored switch; main thread
  ServerNotifications notifications_;      // main thread
  std::vector<std::string> contentTypes_;  // the content-type field's lines

  AccessState access_;
  LibraryViewHolder library_;
  // Filled by the media server's thread, read by request threads; outlives both servers.
  MediaFactsCache mediaFacts_;
  std::atomic<uint32_t> generation_{1};
  // Counted by the server's thread at each start and stop of listening.
  std::atomic<uint32_t> listenStarts_{0}, listenStops_{0};
  std::mutex pendingLock_;                     // guards pending_
  std::deque<std::function<void()>> pending_;  // from request threads, run by the owner
  // While sharing runs. Its thread reads library_, access_ and generation_.
  std::unique_ptr<MediaServer> mediaServer_;
  // Last: it is stopped and destroyed first, while everything its handlers read still exists.
  std::unique_ptr<DataServer> server_;
};

}  // namespace vidoria
