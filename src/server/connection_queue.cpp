/*
 * Turns socket readiness into connection messages and runs them one at a time on the job queue
 * that owns the connection. Notify maps epoll bits to close, read and write messages, and uses an
 * exchange on readQueued_ and writeQueued_ so that a read or write already queued is not queued
 * twice. Every posted message is counted in messagesWaiting_, and the count is undone when the
 * queue refuses the message. Work takes the count back as a message begins and hands the message
 * to Connection::Handle. It re-arms the socket only from the last waiting message. Any exception
 * that escapes closes the connection and ends the queue.
 */
#include "server/connection_queue.h"

#include <sys/epoll.h>

#include "server/exceptions.h"
#include "server/http_server.h"

namespace vidoria {

namespace {

// Carries one ConnectionMessage through the generic job queue; Work recognizes it by dynamic_cast
// and never calls Run.
class MessageJob final : public Job {
 public:
  explicit MessageJob(ConnectionMessage message) : message_(message) {}
  // Only a connection queue understands socket messages.
  void Run(JobQueue&) override { throw EJobError("Error!! Unknown Job class: MessageJob"); }
  ConnectionMessage Message() const { return message_; }

 private:
  ConnectionMessage message_;
};

}  // namespace

ConnectionQueue::ConnectionQueue(HttpServer& server, std::unique_ptr<Socket> socket,
                                 std::shared_ptr<const ConnectionSettings> settings, Timers* timers)
    : connection_(server, *this, std::move(socket), std::move(settings),
                  timers ? *timers : server.Core().notifier.GetTimers()) {}

std::unique_ptr<Job> ConnectionQueue::MakeMessageJob(ConnectionMessage message) {
  return std::make_unique<MessageJob>(message);
}

// A true result means the connection has finished and no later job may run; the harness's RunAll
// clears its inbox on it.
bool ConnectionQueue::Work(Job& job) {
  try {
    if (auto* message = dynamic_cast<MessageJob*>(&job)) {
      // Decremented before Handle, so MessagesWaiting below counts only the others. Example: a
      // read and a write are posted, so the count is 2; the read begins (1) and does not re-arm;
      // the write begins (0) and re-arms.
      messagesWaiting_.fetch_sub(1);
      if (connection_.Handle(message->Message())) return true;
      connection_.ReleaseHeldOutput();
      if (!MessagesWaiting()) connection_.RearmSocket();
      return false;
    }
    // Jobs that are not messages still release held output, but they leave re-arming to the
    // messages.
    if (JobQueue::Work(job)) return true;
    connection_.ReleaseHeldOutput();
    return false;
  } catch (...) {
    // An exception that escapes an event closes the connection, silently, with its events.
    try {
      // CloseStep's own failure is swallowed: the connection counts as finished either way.
      connection_.CloseStep();
    } catch (...) {
    }
    return true;
  }
}

void ConnectionQueue::PostMessage(ConnectionMessage message, bool atHead) {
  messagesWaiting_.fetch_add(1);
  // A refused post would otherwise leave MessagesWaiting true forever, so no later message would
  // re-arm the socket.
  if (!Post(MakeMessageJob(message), false, atHead)) messagesWaiting_.fetch_sub(1);
}

void ConnectionQueue::RunOrPostMessage(ConnectionMessage message, bool atHead) {
  messagesWaiting_.fetch_add(1);
  if (!RunOrPost(MakeMessageJob(message), atHead)) messagesWaiting_.fetch_sub(1);
}

void ConnectionQueue::Notify(uint32_t events) {
  // Hangup or error jumps ahead of queued reads and writes and skips their coalescing flags.
  if (events & (EPOLLHUP | EPOLLERR)) {
    RunOrPostMessage(ConnectionMessage::kClose, /*atHead=*/true);
    return;
  }
  // Set before the read is queued, so that read already sees the client's end.
  if (events & EPOLLRDHUP) peerEnded_ = true;
  // exchange returns the old value: only the caller that turns it from false to true queues a
  // read.
  if ((events & (EPOLLIN | EPOLLRDHUP)) && !readQueued_.exchange(true)) {
    RunOrPostMessage(ConnectionMessage::kRead, false);
  }
  // Write readiness queues a message only while writeWanted_ says output waits for the socket.
  if ((events & EPOLLOUT) && writeWanted_.load() && !writeQueued_.exchange(true)) {
    RunOrPostMessage(ConnectionMessage::kWrite, false);
  }
}

void ConnectionQueue::PostInit() {
  RunOrPostMessage(ConnectionMessage::kInit, false);
}

// Stop always goes to the head of the queue and is never run inline on the caller's thread.
void ConnectionQueue::PostStop() {
  PostMessage(ConnectionMessage::kStop, true);
}

}  // namespace vidoria
