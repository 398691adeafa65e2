/*
 * Tests the HTTP server end to end over loopback sockets. Each test sets up server_ and its
 * providers through the ServerFixture, calls Start, and then talks to the port with TestClient or
 * raw sockets. It then checks the bytes received, whether the server closed the connection, and
 * the order of the events recorded in log_. Provider callbacks run on server threads. A test that
 * must hold a handler at a given point therefore meets it through a mutex and condition variable.
 * Handlers and hooks are all assigned before Start or Listen.
 */
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <typeinfo>
#include <vector>

#include <gtest/gtest.h>

#include "server/connection_events_for_tests.h"
#include "server/exceptions.h"
#include "server/http_server.h"
#include "server/test_client.h"
#include "server/test_fixture.h"

namespace vidoria {
namespace {

using namespace std::chrono_literals;
using testing::EventLog;
using testing::TestClient;

using HttpServerTest = testing::ServerFixture;

TEST_F(HttpServerTest, AnswersCollectedOutputWithItsComputedLength) {
  DataProvider* provider = NewProvider();
  provider->onCheckRequest = [](Connection& c) { c.Accept(); };
  provider->onDataReceived = [](Connection& c) {
    c.Write("abc");
    c.Write("def");
  };
  provider->SetServer(server_.get());
  Start();
  TestClient client(port_);
  client.Send("GET / HTTP/1.1\r\nHost: x\r\n\r\n");
  // Two writes of three bytes with no length set come out as one body "abcdef" under
  // CONTENT-LENGTH: 6. So the output was gathered and measured before the header left.
  EXPECT_EQ(client.ReadUntil("def"), "HTTP/1.1 200 OK\r\nCONTENT-LENGTH: 6\r\n\r\nabcdef");
}

// The last answer of a connection waits in the kernel to leave with the close. Bytes the client
// sent that were never read turn that close into a reset, which would drop what still waits: the
// answer must reach the client whole all the same, and the plain case in one piece with the end.
TEST_F(HttpServerTest, TheLastAnswerReachesTheClientWholeThoughItsCloseResets) {
  std::mutex mu;
  std::condition_variable cv;
  bool inHandler = false, extraSent = false;
  const std::string body(5000, 'b');
  DataProvider* provider = NewProvider();
  provider->onCheckRequest = [](Connection& c) { c.Accept(); };
  provider->onDataReceived = [&](Connection& c) {
    // Returning until the request is complete makes the handler answer once per request, however
    // its bytes arrive.
    if (!c.Request().complete) return;
    if (c.Request().FileName() == "/held") {
      std::unique_lock lock(mu);
      inHandler = true;
      cv.notify_all();
      // Holds the server's handler until the test has sent the extra request, so those bytes are
      // already waiting unread when the answer and the close go out.
      cv.wait(lock, [&] { return extraSent; });
    }
    // 5000 here matches the CONTENT-LENGTH: 5000 in the expected answer below.
    c.Response().SetContentLength(static_cast<int64_t>(body.size()));
    c.Write(body);
  };
  provider->SetServer(server_.get());
  Start();
  const std::string answer =
      "HTTP/1.1 200 OK\r\nCONTENT-LENGTH: 5000\r\nConnection: close\r\n\r\n" + body;
  // The plain case runs first, then the case whose close meets unread bytes; both must yield the
  // identical answer.
  for (const bool unread : {false, true}) {
    SCOPED_TRACE(unread ? "with unread bytes" : "plain");
    TestClient client(port_);
    client.Send(std::string("GET ") + (unread ? "/held" : "/plain") +
                " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    if (unread) {
      {
        std::unique_lock lock(mu);
        ASSERT_TRUE(cv.wait_for(lock, 10s, [&] { return inHandler; }));
      }
      // Read by nobody: the request is complete, and the connection closes after its answer.
      client.Send("GET /next HTTP/1.1\r\n\r\n");
      // Gives the extra request time to reach the server's socket before the handler is released.
      std::this_thread::sleep_for(20ms);
      std::lock_guard lock(mu);
      extraSent = true;
      cv.notify_all();
    }
    // Asks for one byte more than the whole answer, which only the close can cut short. The size
    // check then shows both a missing tail and anything sent after the answer.
    const std::string received = client.ReadAtLeast(answer.size() + 1);
    EXPECT_EQ(received.size(), answer.size());
    // Compared as a boolean so a failure does not print two 5000-byte strings.
    EXPECT_TRUE(received == answer);
    EXPECT_TRUE(client.ClosedByServer());
  }
  StopServer();
}

// A connect that arrives while the process has no descriptor to spare cannot be accepted; it
// waits in the listen queue and is taken once descriptors are free again, though no new
// connect comes to report the listening socket a second time.
TEST_F(HttpServerTest, AConnectRefusedForWantOfDescriptorsIsTakenOnceTheyAreFree) {
  AnswerWith("hi");
  Start();
  const int client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(client, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(std::stoi(port_)));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
  // dup returns the lowest free descriptor number. With 0 to 7 open it returns 8, and a soft limit
  // of 8 then makes every new descriptor fail, the server's accept included.
  const int lowestFree = ::dup(0);
  ASSERT_GE(lowestFree, 0);
  ::close(lowestFree);
  rlimit full = saved;
  full.rlim_cur = static_cast<rlim_t>(lowestFree);  // every further descriptor fails (EMFILE)
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &full), 0);
  // The client socket already exists, so connect needs no new descriptor, and the kernel queues
  // the finished handshake although accept cannot take it.
  const bool connected =
      ::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  std::this_thread::sleep_for(300ms);  // the server's accepts fail meanwhile
  // Restored before any assertion can end the test, so a failure never leaves the process without
  // free descriptors.
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &saved), 0);
  ASSERT_TRUE(connected);
  const std::string request = "GET / HTTP/1.1\r\n\r\n";
  ASSERT_EQ(::send(client, request.data(), request.size(), MSG_NOSIGNAL),
            static_cast<ssize_t>(request.size()));
  std::string answer;
  char buffer[4096];
  pollfd readable{client, POLLIN, 0};
  // Each poll waits at most 10 s; the loop also stops on close or error, so a connection that is
  // never served ends with a mismatch rather than a hang.
  while (answer.find("hi") == std::string::npos && ::poll(&readable, 1, 10000) > 0) {
    const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
    if (n <= 0) break;
    answer.append(buffer, static_cast<size_t>(n));
  }
  ::close(client);
  // A full answer shows the queued connection was taken with no second connect to wake the
  // listener.
  EXPECT_EQ(answer, "HTTP/1.1 200 OK\r\nCONTENT-LENGTH: 2\r\n\r\nhi");
}

TEST_F(HttpServerTest, ConnectionEventsComeInTheirOrder) {
  // Sends every server and provider event into log_ as a string, in the order they fire.
  testing::RecordConnectionEvents(*server_, [this](const std::string& event) { log_.Add(event); });
  AnswerWith("hi");
  Start();
  {
    TestClient client(port_);
    client.Send("GET / HTTP/1.1\r\n\r\n");
    client.ReadUntil("hi");
    // Waiting here, before the client leaves scope and closes, fixes ResponseDone ahead of the
    // disconnect events.
    ASSERT_TRUE(log_.WaitFor("ResponseDone"));
  }
  ASSERT_TRUE(log_.WaitFor("ClientDisconnect"));
  EXPECT_EQ(log_.Events(),
            (std::vector<std::string>{"ListenStart", "Connecting", "ClientConnect", "Connect",
                                      "RequestAccepted", "ResponseDone", "Disconnecting",
                                      "Disconnect", "ClientDisconnect"}));
  // By ClientDisconnect the server has dropped the connection from its count.
  EXPECT_EQ(server_->OpenConnections(), 0);
}

TEST_F(HttpServerTest, SilentClientIsClosedByTheIdleTimeout) {
  // One second of silence after connecting closes the connection.
  server_->timeout.afterConnecting = 1;
  server_->onClientDisconnect = [this](Connection&) { log_.Add("ClientDisconnect"); };
  Start();
  TestClient client(port_);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(client.WaitClosed(5s));
  const auto waited = std::chrono::steady_clock::now() - start;
  // 900ms rather than 1s: the idle deadline is postponed with the coarse clock and may fall a few
  // milliseconds early.
  EXPECT_GE(waited, 900ms);
  EXPECT_TRUE(log_.WaitFor("ClientDisconnect"));
  // The server closed without sending a byte.
  EXPECT_EQ(client.Received(), "");
}

TEST_F(HttpServerTest, ConnectionOverTheLimitIsClosedAtOnceWithoutEvents) {
  // Allows two open connections at once.
  server_->serverConnectionLimit = 2;
  server_->onClientConnect = [this](Connection&) { log_.Add("ClientConnect"); };
  AnswerWith("ok");
  Start();
  TestClient first(port_), second(port_);
  // Waiting for both connects makes sure the third client is the one over the limit.
  ASSERT_TRUE(log_.WaitForCount("ClientConnect", 2));
  TestClient third(port_);
  EXPECT_TRUE(third.WaitClosed(5s));
  EXPECT_EQ(third.Received(), "");
  // The refused connection never reached onClientConnect.
  EXPECT_EQ(log_.Count("ClientConnect"), 2);
  first.Send("GET / HTTP/1.1\r\n\r\n");
  // The connections within the limit are still served.
  EXPECT_EQ(first.ReadUntil("ok"), "HTTP/1.1 200 OK\r\nCONTENT-LENGTH: 2\r\n\r\nok");
}

TEST_F(HttpServerTest, PortInUseReportsListenErrorWithTheSocketMessage) {
  Start();
  // A second server on the same core and port must fail to bind while the first listens.
  HttpServer second(core_);
  second.serverAddr = "127.0.0.1";
  second.serverPort = port_;
  EventLog secondLog;
  second.onListenStart = [&](HttpServer&) { secondLog.Add("ListenStart"); };
  second.onListenError = [&](HttpServer&, const std::exception& e) {
    secondLog.Add(std::string(typeid(e) == typeid(EWinSockException) ? "EWinSock:" : "other:") +
                  e.what());
  };
  second.Listen();
  EXPECT_TRUE(
      secondLog.WaitFor("EWinSock:Error 10048 in function Bind\r\nAddress or Port already in use"));
  std::this_thread::sleep_for(200ms);
  // The single event in 200ms shows neither a ListenStart nor a retry followed the error.
  EXPECT_EQ(secondLog.Events().size(), 1u) << "no start, no retry";
  EXPECT_FALSE(second.Listening());
}

TEST_F(HttpServerTest, EmptyPortGivesNoEventAndALaterListenWorks) {
  // A port of blanks neither listens nor reports anything.
  server_->serverPort = "  ";
  server_->Listen();
  std::this_thread::sleep_for(200ms);
  EXPECT_TRUE(log_.Events().empty());
  EXPECT_FALSE(server_->Listening());
  // Port "0" lets the system pick a free port, so the same server can still start after the failed
  // Listen.
  server_->serverPort = "0";
  Start();
  EXPECT_TRUE(server_->Listening());
}

TEST_F(HttpServerTest, StopListenFiresListenStopThenClosesEveryConnection) {
  server_->onDisconnect = [this](Connection&) { log_.Add("Disconnect"); };
  server_->onConnect = [this](Connection&) { log_.Add("Connect"); };
  DataProvider* provider = NewProvider();
  provider->onListenStop = [this](HttpServer&) { log_.Add("ProviderListenStop"); };
  provider->SetServer(server_.get());
  Start();
  TestClient a(port_), b(port_);
  ASSERT_TRUE(log_.WaitForCount("Connect", 2));
  server_->StopListen();
  EXPECT_TRUE(a.WaitClosed());
  EXPECT_TRUE(b.WaitClosed());
  ASSERT_TRUE(log_.WaitForCount("Disconnect", 2));
  auto events = log_.Events();
  // The first three logged events date from before StopListen; only what follows is checked.
  std::vector<std::string> afterConnects(events.begin() + 3, events.end());
  EXPECT_EQ(afterConnects, (std::vector<std::string>{"ProviderListenStop", "ListenStop",
                                                     "Disconnect", "Disconnect"}));
  // The listening socket closes after the connections were told to stop.
  for (int i = 0; i < 500 && server_->Listening(); ++i) std::this_thread::sleep_for(2ms);
  EXPECT_FALSE(server_->Listening());
  TestClient refused(port_);
  EXPECT_FALSE(refused.Connected());
}

TEST_F(HttpServerTest, LostListenerIsRestarted) {
  server_->restartOn.listenLost = true;
  server_->onListenLost = [this](HttpServer&) { log_.Add("ListenLost"); };
  server_->onRestart = [this](HttpServer&) { log_.Add("Restart"); };
  AnswerWith("again");
  Start();
  ::shutdown(server_->ListenerFdForTesting(), SHUT_RDWR);
  ASSERT_TRUE(log_.WaitFor("Restart"));
  ASSERT_TRUE(log_.WaitForCount("ListenStart", 2));
  EXPECT_EQ(log_.Events(),
            (std::vector<std::string>{"ListenStart", "ListenLost", "Restart", "ListenStart"}));
  // Connects to the port the restarted listener reports, not to the fixture's port_.
  TestClient client(server_->LocalPort());
  client.Send("GET / HTTP/1.1\r\n\r\n");
  EXPECT_EQ(client.ReadUntil("again"), "HTTP/1.1 200 OK\r\nCONTENT-LENGTH: 5\r\n\r\nagain");
}

}  // namespace
}  // namespace vidoria
