// The engine's operations as a window uses them: server notifications on the owner's thread,
// the traffic reading, settings that refuse what cannot be stored, and table changes that reach
// the request threads' snapshot, the pages and the stored files.
#include <condition_variable>
#include <mutex>

#include <gtest/gtest.h>

#include "engine/engine_fixture.h"
#include "server/test_client.h"
#include "site/page_buffers.h"

namespace vidoria {
namespace {

using namespace std::chrono_literals;

// Tests run on a fixture that counts wakes under mu_ and cv_. The engine's wake hook bumps the
// count, so the test thread ticks the engine only after a request thread has something pending for
// it.
class EngineOperationsTest : public testing::EngineTest {
 protected:
  // The hook captures this, so the fixture must outlive every engine built from these options.
  EngineOptions WakingOptions() {
    EngineOptions options = Options();
    options.wake = [this] {
      std::lock_guard lock(mu_);
      ++wakes_;
      cv_.notify_all();
    };
    return options;
  }
  // Ticks the engine each time a request thread wakes it, until `done` holds.
  bool TickUntil(Engine& engine, const std::function<bool()>& done) {
    // Each round waits up to 10 s for a wake, and a timeout still ticks once. The count is reset
    // before the tick, so wakes raised during it are kept for the next round. mu_ is released
    // before Tick, because the hook takes mu_ when it runs. The loop stops after 100 rounds.
    for (int round = 0; round < 100 && !done(); ++round) {
      std::unique_lock lock(mu_);
      cv_.wait_for(lock, 10s, [&] { return wakes_ > 0; });
      wakes_ = 0;
      lock.unlock();
      engine.Tick(Engine::Clock::now());
    }
    // done() is checked once more, so the caller learns whether the condition held, even when all
    // 100 rounds ran out.
    return done();
  }
  // An engine listening on a port the system chose.
  void StartListening(Engine& engine, std::vector<std::string>& events) {
    // The callbacks keep a reference to events, so the caller's vector must outlive the engine's
    // use of these notifications.
    ServerNotifications notifications;
    notifications.listening = [&] { events.push_back("listening"); };
    notifications.stopped = [&] { events.push_back("stopped"); };
    notifications.listenFailed = [&](const std::string& name, const std::string& message) {
      events.push_back(name + ">" + message);
    };
    engine.SetServerNotifications(std::move(notifications));
    // Port text "0" lets the system pick a free port, which ListeningPort reads back later.
    ASSERT_EQ(engine.SetPortText("0"), std::nullopt);
    engine.StartServer();
    // The first event is either "listening" or a listenFailed entry of the form "name>message".
    ASSERT_TRUE(TickUntil(engine, [&] { return !events.empty(); }));
  }

  std::mutex mu_;
  std::condition_variable cv_;
  int wakes_ = 0;  // guarded by mu_
};

// StopServer only wakes the owner. Its "stopped" notification must wait for a Tick on this thread.
TEST_F(EngineOperationsTest, ServerNotificationsArriveOnlyThroughTick) {
  Engine engine(WakingOptions());
  ASSERT_TRUE(engine.Create());
  std::vector<std::string> events;
  StartListening(engine, events);
  EXPECT_EQ(events, (std::vector<std::string>{"listening"}));
  EXPECT_TRUE(engine.Listening());
  EXPECT_NE(engine.ListeningPort(), "");

  engine.StopServer();
  std::unique_lock lock(mu_);
  // The wake shows that the stop has happened, yet events still hold only "listening" at this
  // point.
  ASSERT_TRUE(cv_.wait_for(lock, 10s, [&] { return wakes_ > 0; }));
  lock.unlock();
  EXPECT_EQ(events.size(), 1u) << "nothing runs on the request thread";
  ASSERT_TRUE(TickUntil(engine, [&] { return events.size() == 2; }));
  EXPECT_EQ(events.back(), "stopped");
}

// The second engine is pointed at the port the first one already holds. listenFailed joins the
// exception class and its message with ">".
TEST_F(EngineOperationsTest, BusyPortIsReportedWithTheExceptionClass) {
  Engine first(WakingOptions());
  ASSERT_TRUE(first.Create());
  std::vector<std::string> firstEvents;
  StartListening(first, firstEvents);

  Engine second(WakingOptions());
  ASSERT_TRUE(second.Create());
  std::vector<std::string> events;
  ServerNotifications notifications;
  notifications.listenFailed = [&](const std::string& name, const std::string& message) {
    events.push_back(name + ">" + message);
  };
  second.SetServerNotifications(std::move(notifications));
  ASSERT_EQ(second.SetPortText(first.ListeningPort()), std::nullopt);
  second.StartServer();
  ASSERT_TRUE(TickUntil(second, [&] { return !events.empty(); }));
  // The whole text is compared, including the CRLF between the error line and its description.
  EXPECT_EQ(events[0],
            "EWinSockException>Error 10048 in function Bind\r\nAddress or Port already in use");
}

// The client reads the 5000-byte body to the end. TakeBytesSent then hands back what was sent
// since the last take, so the reads add up and a later take returns 0.
TEST_F(EngineOperationsTest, BytesSentAreReadOnceByTheMeter) {
  Write(home_ / "site/kavra/blank.jpg", std::string(5000, 'x'));
  EngineOptions options = WakingOptions();
  options.programFolder = (home_ / "site").string() + "/";
  Engine engine(std::move(options));
  ASSERT_TRUE(engine.Create());
  std::vector<std::string> events;
  StartListening(engine, events);
  {
    testing::TestClient client(engine.ListeningPort());
    client.Send("GET /kavra/blank.jpg HTTP/1.1\r\nConnection: close\r\n\r\n");
    EXPECT_NE(client.ReadUntil(std::string(5000, 'x')), "");
  }
  uint64_t sent = 0;
  // This waits at most 1000 rounds of 5 ms, about 5 s.
  for (int i = 0; i < 1000 && sent < 5000; ++i) {
    sent += engine.TakeBytesSent();
    if (sent < 5000) std::this_thread::sleep_for(5ms);  // the send is reported after the bytes
  }
  // The count is strictly greater than 5000, because the response header counts too.
  EXPECT_GT(sent, 5000u) << "the body and its header";
  EXPECT_EQ(engine.TakeBytesSent(), 0u);
}

// A CRLF in the user name and a newline in the port are refused. The later valid name is kept, and
// the port stays at its default, 80, which is what the file stores after Close.
TEST_F(EngineOperationsTest, SettingsThatCannotBeStoredAreRefusedAndTheOldOnesKept) {
  Engine engine(Options());
  ASSERT_TRUE(engine.Create());
  EXPECT_NE(engine.SetCredentials("ann\r\nbob", "secret"), std::nullopt);
  EXPECT_NE(engine.SetPortText("80\n"), std::nullopt);
  EXPECT_EQ(engine.SetCredentials("ann", "secret"), std::nullopt);
  engine.SetLoginRequired(true);
  engine.Close();
  const std::string stored = Read(data_ / "settings.kavra");
  EXPECT_NE(stored.find("\r\nann\r\n"), std::string::npos) << stored;
  EXPECT_NE(stored.find("login ON"), std::string::npos) << stored;
  EXPECT_NE(stored.find("\r\n80\r\n"), std::string::npos) << stored;
}

TEST_F(EngineOperationsTest, TableChangesReachTheSnapshotPagesAndStoredFiles) {
  Write(home_ / "v/Film.mp4", "x");
  Write(home_ / "v/Song.MP4", "x");
  Write(home_ / "v/Clip.m4v", "x");
  // The library text lists each column in turn for three entries: the three MOVIE lines, then the
  // paths, the names and the last values.
  std::string library = "4\r\n3\r\nMOVIE\r\nMOVIE\r\nMOVIE\r\n";
  for (const char* name : {"Film.mp4", "Song.MP4", "Clip.m4v"}) {
    library += (home_ / "v" / name).string() + "\r\n";
  }
  library += "Film.mp4\r\nSong.MP4\r\nClip.m4v\r\n1:01:40\r\n1:01:40\r\n1:01:40\r\n";
  Write(data_ / "LIBRARY.kavra", library);
  Engine engine(Options());
  ASSERT_TRUE(engine.Create());

  // The upper-case MP4 name resolves to its own path, while the .m4v entry resolves to no path at
  // all.
  EXPECT_EQ(engine.PathsToPlay("Song.MP4"),
            (std::vector<std::string>{(home_ / "v/Song.MP4").string()}));
  EXPECT_EQ(engine.PathsToPlay("Clip.m4v"), std::vector<std::string>{});

  // Any pending update is drained first, so the next check sees only what CreatePlaylist did.
  engine.TakeWindowUpdate();
  const std::string name = engine.CreatePlaylist({"Film.mp4", "Clip.m4v"});
  EXPECT_FALSE(engine.TakeWindowUpdate().libraryList) << "no list on screen changes";
  EXPECT_EQ(name, "Playlist 1");
  // Index 1, because index 0 holds Favorites.
  EXPECT_EQ(engine.PublishedLibrary()->playlists[1].name, "Playlist 1");
  EXPECT_NE(engine.PublishedLibrary()->playlistTexts[1].page.find("Film"), std::string::npos)
      << "the new playlist's page is generated";
  EXPECT_EQ(engine.PlaylistListing("Playlist 1").items,
            (std::vector<std::string>{"Film.mp4", "Clip.m4v"}));

  engine.RemoveFromLibrary({"Film.mp4"});
  // The library list flag is raised once and is cleared by taking it.
  EXPECT_TRUE(engine.TakeWindowUpdate().libraryList) << "the window rebuilds its list";
  EXPECT_FALSE(engine.TakeWindowUpdate().libraryList) << "once";
  EXPECT_EQ(engine.LibraryListing().items, (std::vector<std::string>{"Song.MP4", "Clip.m4v"}));
  EXPECT_EQ(engine.PublishedLibrary()->library.size(), 2u);
  EXPECT_EQ(Read(data_ / "LIBRARY.kavra").find("Film.mp4"), std::string::npos);
  // Removing Film.mp4 from the library also removes it from the playlist.
  EXPECT_EQ(engine.PlaylistListing("Playlist 1").items, (std::vector<std::string>{"Clip.m4v"}));

  // "Movies" is refused as reserved, and the name stays unchanged until "Trip" is accepted.
  EXPECT_EQ(engine.RenamePlaylist("Playlist 1", "Movies"), RenameOutcome::kReserved);
  EXPECT_EQ(engine.RenamePlaylist("Playlist 1", "Trip"), RenameOutcome::kRenamed);
  EXPECT_NE(engine.Pages().Get(page::kPlaylists)->find("Trip"), std::string::npos);
  EXPECT_EQ(engine.PublishedLibrary()->playlists[1].name, "Trip");
  EXPECT_TRUE(engine.DeletePlaylist("Trip"));
  // Deleting leaves only Favorites, so the count is 1.
  EXPECT_EQ(engine.PublishedLibrary()->playlists.Count(), 1u);
}

// A window runs its own Start action for the "Start server when program starts" switch, so its
// controls follow: the engine asks for it once and then starts nothing by itself.
TEST_F(EngineOperationsTest, AutorunAsksAWindowToStartInsteadOfStarting) {
  // With Autorun ON and ownerStartsServer set, Create leaves one start request and does not
  // listen.
  Write(data_ / "settings.kavra", SettingsText(FreePort(), "Autorun ON"));
  EngineOptions options = Options();
  options.ownerStartsServer = true;
  Engine engine(std::move(options));
  ASSERT_TRUE(engine.Create());
  EXPECT_TRUE(engine.TakeStartRequest());
  EXPECT_FALSE(engine.TakeStartRequest());
  EXPECT_FALSE(engine.Listening());
  // Switching off raises no request, and switching back on raises exactly one.
  engine.SetAutorun(false);
  EXPECT_FALSE(engine.TakeStartRequest());
  engine.SetAutorun(true);
  EXPECT_TRUE(engine.TakeStartRequest());
  EXPECT_FALSE(engine.Listening());
}

}  // namespace
}  // namespace vidoria
