// The requests of a connection: data in and out, dispatch to providers, sessions.
#include "server/connection.h"
#include "server/event_depth.h"
#include "server/http_server.h"
#include "server/session_store.h"

namespace vidoria {

// Returns the request body bytes the reader holds and empties them from it; returns empty if the
// connection is closed or has no exchange. Only a non-empty take restarts the idle timer.
std::string Connection::Read() {
  if (!Open() || !exchange_) return {};
  std::string content = exchange_->reader.TakeContent();
  if (!content.empty()) idle_.Apply(Settings().timeout.afterDataReceived);
  return content;
}

void Connection::RunEventAndFlush(const ConnectionHandler& handler) {
  RunEvent(handler);
  GetExchange().writer.Flush();
}

// The byte count of this receive is narrowed to 32 bits, while the running total stays 64-bit. The
// provider's onDataIn fires only once a provider has accepted the request; the server-wide event
// fires always.
void Connection::OnReceived(size_t n) {
  idle_.Apply(Settings().timeout.afterDataIn);
  dataIn_ = static_cast<uint32_t>(n);
  totalIn_ += static_cast<int64_t>(n);
  if (Request().accepted && active_) RunEvent(active_->onDataIn);
  RunEvent(Settings().events.onDataIn);
}

void Connection::OnSent(size_t n) {
  idle_.Apply(Settings().timeout.afterDataOut);
  dataOut_ = static_cast<uint32_t>(n);
  totalOut_ += static_cast<int64_t>(n);
  if (Request().accepted && active_) RunEvent(active_->onDataOut);
  RunEvent(Settings().events.onDataOut);
  GetExchange().writer.Flush();
}

// Three paths. An accepting provider is simply given the new data. Otherwise the providers are
// asked to check the request. Unclaimed requests go to onRequestNotAccepted, or the connection is
// disconnected.
void Connection::DataReceivedStep() {
  EventDepth depth(eventDepth_);
  if (Request().accepted && active_) {
    RunEventAndFlush(active_->onDataReceived);
    return;
  }
  if (!Request().accepted) {
    active_ = nullptr;
    ReleaseSessionLock();
    dispatch::CheckPass(server_.Components(), *this);
    // The check left the request inactive: output is flushed and nothing more runs until further
    // data arrives.
    if (!Request().active) {
      GetExchange().writer.Flush();
      return;
    }
  }
  if (Request().accepted && active_) {
    // A provider that completed its answer inside onCheckRequest is not asked again;
    // CompleteAnswerInCheckRequestSkipsDataReceived relies on this.
    if (!Response().Done()) RunEvent(active_->onDataReceived);
    GetExchange().writer.Flush();
    return;
  }
  ReleaseSessionLock();
  active_ = nullptr;
  if (Settings().events.onRequestNotAccepted) {
    RunEventAndFlush(Settings().events.onRequestNotAccepted);
  } else {
    Disconnect();
  }
}

void Connection::InvalidRequestStep() {
  RunEventAndFlush(Settings().events.onInvalidRequest);
}

// Accepting twice is a no-op. The link chain above the active provider hears of the acceptance
// before the server-wide handler does.
void Connection::Accept() {
  if (Request().accepted) return;
  Request().accepted = true;
  dispatch::LinkChain(active_, &DataServerLink::onRequestAccepted, *this);
  RunEvent(Settings().events.onRequestAccepted);
  GetExchange().writer.Flush();
}

void Connection::DataSentStep() {
  if (!Open()) return;
  if (GetExchange().writer.SentSomething()) idle_.Apply(Settings().timeout.afterDataSent);
  RunEventAndFlush(active_ ? active_->onDataSent : Settings().events.onDataSent);
  // Captured before the reset below clears active_ and the request flags, so the clearing further
  // down still knows this step finished the answer.
  const bool sent = Response().Sent();
  if (sent) {
    dispatch::LinkChain(active_, &DataServerLink::onResponseDone, *this);
    RunEvent(Settings().events.onResponseDone);
    Request().accepted = false;
    Request().active = false;
    active_ = nullptr;
    ReleaseSessionLock();
    if (Request().close) Disconnect();
  }
  if (Open()) {
    RunEventAndFlush(active_ ? active_->onReadyToSend : Settings().events.onReadyToSend);
    // Checked again because onReadyToSend may complete a response on a connection that asked to
    // close.
    if (Response().Sent() && Request().close) Disconnect();
  }
  if (sent) {
    Request().Clear();
    Response().Clear();
    GetExchange().writer.ReleaseBuffers();
    GetExchange().reader.RequestDone();
    // Pipelined bytes already buffered (for example a second GET that arrived with the first) get
    // a read posted, because no new readiness will report them.
    if (GetExchange().reader.DataPending()) PostRead();
  }
}

ServerSession* Connection::OpenSession(uint8_t lockMode) {
  // Any session lock held is released first, so the connection holds at most one session.
  ReleaseSessionLock();
  session = server_.sessions->Open(lockMode, peerAddr_, Request().ForwardedFor());
  RunEvent(Settings().events.onSessionOpen);
  dispatch::SessionOpen(server_.Components(), *this);
  return session;
}

void Connection::ReleaseSessionLock() {
  if (session == nullptr) return;
  ServerSession* released = session;
  // Cleared before Release, so a close chain that runs sees the closing session through the swap
  // below. On a throw the previous value is restored before the exception leaves.
  session = nullptr;
  server_.sessions->Release(released, [this](ServerSession& closing) {
    // The closing chain sees the closing session as the connection's own, for its duration.
    ServerSession* own = session;
    session = &closing;
    try {
      dispatch::SessionClose(server_.Components(), *this);
      RunEvent(Settings().events.onSessionClose);
    } catch (...) {
      session = own;
      throw;
    }
    session = own;
  });
}

}  // namespace vidoria
