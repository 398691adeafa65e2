/*
 * Tests for the Scanner, run on real temporary folders or with a listFiles hook that stands in for
 * the walk. A fixture owns the library, watched folders, status board and activity log the scanner
 * refers to. It builds the scanner on first use, so a test can set hooks first, and it counts
 * afterPass calls. Tests drive a pass whole with ScanPass or in slices with BeginPass and
 * ContinuePass. They then check the library rows, the status texts read back from the log, the
 * queue and the scan timer flag.
 */
#include "library/scanner.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/fs_for_tests.h"
#include "platform/temp_folder_for_tests.h"

namespace vidoria {
namespace {

using Paths = std::vector<std::string>;

// The scanner is made lazily, so hooks_ must be set before the first ScannerUnderTest() call. The
// members it refers to are declared before scanner_ and so outlive it.
class ScannerTest : public ::testing::Test {
 protected:
  // The scanner under test, with the hooks the test chose; made on first use.
  Scanner& ScannerUnderTest() {
    // hooks_ is copied here once, so later changes to hooks_ never reach the scanner. afterPass is
    // always replaced by the pass counter, whatever the test put there.
    if (!scanner_) {
      Scanner::Hooks hooks = hooks_;
      hooks.afterPass = [this] { ++passes_; };
      scanner_ = std::make_unique<Scanner>(library_, folders_, status_, std::move(hooks));
    }
    return *scanner_;
  }

  // Rows with an empty path are left out, so the result holds only the paths that passes added, in
  // the library's order.
  Paths LibraryPaths() const {
    Paths paths;
    for (const LibraryEntry& entry : library_) {
      if (!entry.path.empty()) paths.push_back(entry.path);
    }
    return paths;
  }
  std::set<std::string> LibrarySet() const {
    const Paths paths = LibraryPaths();
    return {paths.begin(), paths.end()};
  }

  // The status texts shown since the last call.
  Paths TakeShown() {
    // Each call returns only the lines logged since the previous call, because seenLines_ moves to
    // the end of the log.
    Paths texts;
    const std::vector<std::string> lines = log_.Lines();
    for (size_t i = seenLines_; i < lines.size(); ++i)
      texts.push_back(lines[i].substr(std::string("now : ").size()));
    seenLines_ = lines.size();
    return texts;
  }

  TempFolder dir_;
  // The clock always answers "now", so every line has the same prefix. TakeShown cuts it by
  // length: "now : Scanning x" gives "Scanning x".
  ActivityLog log_{[] { return "now"; }};  // lines "now : <text>"
  StatusBoard status_{log_};
  LibraryEntries library_{1};
  WatchedFolders folders_;
  Scanner::Hooks hooks_;
  int passes_ = 0;

 private:
  std::unique_ptr<Scanner> scanner_;
  size_t seenLines_ = 0;
};

// notes.txt is not added but still counts in n, so the third path shows as "b.mp4 (3 of 3)". The
// status is cleared once the pass ends.
TEST_F(ScannerTest, PassShowsPositionsAmongAllFilesOfThePass) {
  const std::string folder = dir_.MakeFolder("m");
  hooks_.listFiles = [&](const std::string& f, const WalkWatch&) {
    return f == folder ? Paths{folder + "a.mp4", folder + "notes.txt", folder + "b.mp4"} : Paths{};
  };
  ScannerUnderTest().Queue(folder);

  EXPECT_TRUE(ScannerUnderTest().ScanPass());

  EXPECT_EQ(TakeShown(), (Paths{"Scanning " + folder, "a.mp4 (1 of 3)", "b.mp4 (3 of 3)"}));
  EXPECT_EQ(status_.Text(), "");
  EXPECT_EQ(LibraryPaths(), (Paths{folder + "a.mp4", folder + "b.mp4"}));
  EXPECT_EQ(library_[1].cls, "MOVIE");
  EXPECT_EQ(passes_, 1);
  EXPECT_FALSE(ScannerUnderTest().Scanning());
  EXPECT_TRUE(ScannerUnderTest().QueuedPaths().empty());
}

// A window adds the rows a slice at a time between its other work: the rows, the texts and
// their order are those of the whole pass, and the pass ends once, after the last row.
TEST_F(ScannerTest, PassInSlicesAddsWhatTheWholePassAdds) {
  const std::string folder = dir_.MakeFolder("m");
  for (const char* name : {"a.mp4", "b.txt", "c.mp4", "d.mp4"})
    dir_.Write(std::string("m/") + name);
  ScannerUnderTest().Queue(folder);

  ASSERT_TRUE(ScannerUnderTest().BeginPass());
  EXPECT_FALSE(ScannerUnderTest().BeginPass()) << "one pass at a time";
  // Slices while the walk still runs add nothing; how many there are depends on the walk's
  // thread, so each slice is counted by what it added.
  size_t rows = LibraryPaths().size();
  // With a zero budget, AddRows gets until = now, adds at most one row and breaks. Before the walk
  // ends, TakeWalk fails and ContinuePass returns true having added nothing. The loop ends when
  // ContinuePass returns false, after EndPass has run afterPass once.
  for (bool more = true; more;) {
    more = ScannerUnderTest().ContinuePass(std::chrono::seconds(0));
    EXPECT_LE(LibraryPaths().size(), rows + 1) << "a zero budget adds one row per slice";
    rows = LibraryPaths().size();
    if (more) {
      EXPECT_EQ(passes_, 0);
    }
  }

  EXPECT_EQ(passes_, 1);
  EXPECT_FALSE(ScannerUnderTest().Scanning());
  EXPECT_EQ(LibrarySet(),
            (std::set<std::string>{folder + "a.mp4", folder + "c.mp4", folder + "d.mp4"}));
  const Paths shown = TakeShown();
  // Four texts: one "Scanning" line and three rows. b.txt counts in the positions but shows
  // nothing.
  ASSERT_EQ(shown.size(), 4u);
  EXPECT_EQ(shown[0], "Scanning " + folder);
  EXPECT_EQ(status_.Text(), "");
}

// The program closes during a pass: the rows added so far stay (they are saved), nothing more
// is added, and the pass's end (the generation) does not run.
TEST_F(ScannerTest, StoppedPassKeepsItsRowsAndSkipsItsEnd) {
  const std::string folder = dir_.MakeFolder("m");
  for (const char* name : {"a.mp4", "b.mp4", "c.mp4"}) dir_.Write(std::string("m/") + name);
  ScannerUnderTest().Queue(folder);
  ASSERT_TRUE(ScannerUnderTest().BeginPass());
  while (LibraryPaths().empty()) ScannerUnderTest().ContinuePass(std::chrono::seconds(0));

  ScannerUnderTest().StopPass();

  EXPECT_EQ(LibraryPaths().size(), 1u);
  EXPECT_FALSE(ScannerUnderTest().Scanning());
  // StopPass cleared scanning_, so ContinuePass returns false without touching the rows.
  EXPECT_FALSE(ScannerUnderTest().ContinuePass(std::chrono::seconds(1)));
  EXPECT_EQ(passes_, 0);
  EXPECT_EQ(status_.Text(), "");
}

// The expected lists put a before B and Y before y before z. Queued files keep their sorted order
// and come before the walked files.
TEST_F(ScannerTest, QueuedFilesComeFirstInListOrderThenFoldersInListOrder) {
  const std::string b = dir_.MakeFolder("B");
  const std::string a = dir_.MakeFolder("a");
  hooks_.listFiles = [](const std::string& f, const WalkWatch&) { return Paths{f + "in.mp4"}; };
  for (const std::string& path :
       {b, dir_.Path("z.mp4"), a, dir_.Path("Y.mp4"), dir_.Path("y.mp4")}) {
    ScannerUnderTest().Queue(path);
  }

  // The queued .mp4 paths do not exist. They land in the file list because IsFolder is false for
  // them, and AddRows adds them without checking that they exist. They lie before firstWalked, so
  // the link check is skipped for them.
  ASSERT_TRUE(ScannerUnderTest().ScanPass());

  // Queued files are added whether or not they exist; only the folders' contents are listed.
  EXPECT_EQ(LibraryPaths(), (Paths{dir_.Path("Y.mp4"), dir_.Path("y.mp4"), dir_.Path("z.mp4"),
                                   a + "in.mp4", b + "in.mp4"}));
  EXPECT_EQ(TakeShown(),
            (Paths{"Scanning " + a, "Scanning " + b, "Y.mp4 (1 of 5)", "y.mp4 (2 of 5)",
                   "z.mp4 (3 of 5)", "in.mp4 (4 of 5)", "in.mp4 (5 of 5)"}));
}

TEST_F(ScannerTest, OnlyMp4FilesAreAddedInAnyCase) {
  const std::string root = dir_.MakeFolder("films");
  // Per the expected set, the extension matches in any case, and "Film. mp4 " counts as mp4. A
  // hidden file is added, while x.mp4 in the hidden folder and the file behind the linked folder
  // are not.
  for (const char* name : {"FILM.MP4", "film.m4v", "film.mp3", "film.mp4.txt", "Film. mp4 ",
                           ".hidden.mp4", "sub/inner.Mp4", ".hiddenfolder/x.mp4"}) {
    dir_.Write(std::string("films/") + name);
  }
  dir_.Write("elsewhere/linked.mp4");
  dir_.Link("../elsewhere", "films/linked folder");

  ScannerUnderTest().Queue(root);
  ASSERT_TRUE(ScannerUnderTest().ScanPass());

  EXPECT_EQ(LibrarySet(), (std::set<std::string>{root + "FILM.MP4", root + "Film. mp4 ",
                                                 root + ".hidden.mp4", root + "sub/inner.Mp4"}));
}

TEST_F(ScannerTest, QueuedLinksAreScannedThroughTheirTargets) {
  const std::string films = dir_.MakeFolder("films");
  dir_.Write("films/a.mp4");
  const std::string single = dir_.Write("single/one.mp4");
  dir_.Link(films, "drop/to folder");
  dir_.Link("../single/one.mp4", "drop/to file.mp4");
  // The dangling link resolves to drop/missing.mp4. Being a queued path, it is added although it
  // does not exist.
  dir_.Link("missing.mp4", "drop/dangling");

  ScannerUnderTest().QueueDropped(
      {dir_.Path("drop/to folder"), dir_.Path("drop/to file.mp4"), dir_.Path("drop/dangling")});
  ASSERT_TRUE(ScannerUnderTest().ScanPass());

  EXPECT_EQ(LibraryPaths(), (Paths{dir_.Path("drop/missing.mp4"), single, films + "a.mp4"}));
  Paths shown = TakeShown();
  // The folder link resolves to films without its trailing slash, and that folder is walked
  // exactly once.
  EXPECT_EQ(std::count(shown.begin(), shown.end(), "Scanning " + films.substr(0, films.size() - 1)),
            1)
      << ::testing::PrintToString(shown);
}

// A link is this platform's shortcut: inside a scanned folder it is skipped (though it still
// counts in the positions), while the same link dropped on its own stands for its target.
TEST_F(ScannerTest, LinksInsideFoldersAreSkippedAndDroppedLinksAddTheirTargets) {
  const std::string films = dir_.MakeFolder("films");
  const std::string real = dir_.Write("films/real.mp4");
  const std::string target = dir_.Write("elsewhere/target.mp4");
  dir_.Link("../elsewhere/target.mp4", "films/x.mp4");
  dir_.Link("real.mp4", "films/sibling.mp4");

  ScannerUnderTest().Queue(films);
  ASSERT_TRUE(ScannerUnderTest().ScanPass());
  EXPECT_EQ(LibraryPaths(), Paths{real});
  const Paths shown = TakeShown();
  // Two texts: "Scanning" and real.mp4. Both links sit at or after firstWalked and are skipped by
  // AddRows, yet they count: n is 3.
  ASSERT_EQ(shown.size(), 2u) << ::testing::PrintToString(shown);
  EXPECT_EQ(shown[1].substr(shown[1].find(" of ")), " of 3)") << "the links count";

  // Dropped, both links resolve to their targets. real.mp4 is already in known_, so only
  // target.mp4 is new.
  ScannerUnderTest().QueueDropped({films + "x.mp4", films + "sibling.mp4"});
  ASSERT_TRUE(ScannerUnderTest().ScanPass());
  EXPECT_EQ(LibraryPaths(), (Paths{real, target}))
      << "the dropped links add their targets, never their own paths";
}

TEST_F(ScannerTest, FolderAddedTwiceGivesNoDuplicateRows) {
  const std::string folder = dir_.MakeFolder("twice");
  dir_.Write("twice/a.mp4");
  dir_.Write("twice/b.mp4");
  // The folder is queued twice, and BeginPass appends the watched folders again. The walk
  // therefore lists each file more than once, and known_ stops the repeats: each added path is
  // inserted into it.
  ScannerUnderTest().AddWatchedFolder(folder);
  ScannerUnderTest().AddWatchedFolder(folder);

  ASSERT_TRUE(ScannerUnderTest().ScanPass());

  EXPECT_EQ(LibrarySet(), (std::set<std::string>{folder + "a.mp4", folder + "b.mp4"}));
  EXPECT_EQ(LibraryPaths().size(), 2u);
}

TEST_F(ScannerTest, LinkLoopsEndThePass) {
  const std::string folder = dir_.MakeFolder("loop");
  dir_.Write("loop/a.mp4");
  // "again" points at its own folder, while ping and pong point at each other. The pass must still
  // end and add only the real file.
  dir_.Link(".", "loop/again");
  dir_.Link("ping", "loop/pong");
  dir_.Link("pong", "loop/ping");
  ScannerUnderTest().Queue(folder);
  ScannerUnderTest().Queue(dir_.Path("loop/ping"));
  ScannerUnderTest().Queue(dir_.Path("loop/again"));

  ASSERT_TRUE(ScannerUnderTest().ScanPass());

  EXPECT_EQ(LibraryPaths(), Paths{folder + "a.mp4"});
}

TEST_F(ScannerTest, WatchedFoldersAreRescannedOnEveryPass) {
  const std::string watched = dir_.MakeFolder("watched");
  dir_.Write("watched/first.mp4");
  ScannerUnderTest().AddWatchedFolder(watched);
  ASSERT_TRUE(ScannerUnderTest().ScanPass());
  EXPECT_EQ(LibraryPaths(), Paths{watched + "first.mp4"});

  // Nothing queued: the watched folders alone make a pass.
  dir_.Write("watched/second.mp4");
  // BeginPass appends every watched folder even with an empty queue. first.mp4 is already in
  // known_, so only second.mp4 is added.
  ASSERT_TRUE(ScannerUnderTest().ScanPass());
  EXPECT_EQ(LibraryPaths(), (Paths{watched + "first.mp4", watched + "second.mp4"}));

  dir_.Write("watched/third.mp4");
  ScannerUnderTest().Queue(dir_.Write("dropped.mp4"));
  ASSERT_TRUE(ScannerUnderTest().ScanPass());
  EXPECT_EQ(LibrarySet(), (std::set<std::string>{watched + "first.mp4", watched + "second.mp4",
                                                 watched + "third.mp4", dir_.Path("dropped.mp4")}));
  EXPECT_EQ(passes_, 3);
}

// A subfolder the pass cannot read (no permission, a failing disk) is logged with the system's
// reason, and the pass adds every file it can read.
TEST_F(ScannerTest, UnreadableSubfolderIsLoggedAndThePassGoesOn) {
  // Each case makes the "bad" subfolder fail with its errno. The logged reason is
  // std::system_category().message(error). The same scanner runs both cases, each with its own
  // folder.
  const struct {
    int error;
    Fault fault;
    std::string reason;
  } cases[] = {
      {EACCES, Fault::kLocked, "Permission denied"},
      {EIO, Fault::kGone, "Input/output error"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason);
    const std::string name = "m" + std::to_string(c.error);
    const std::string folder = dir_.MakeFolder(name);
    dir_.Write(name + "/a.mp4");
    dir_.Write(name + "/bad/b.mp4");
    dir_.Write(name + "/z/c.mp4");
    FailingDisk disk({{.path = folder + "bad", .error = c.error, .fault = c.fault}});
    ScopedFileSystem failing(disk);
    ScannerUnderTest().Queue(folder);

    ASSERT_TRUE(ScannerUnderTest().ScanPass());

    const Paths shown = TakeShown();
    // The subfolder is named with its trailing slash in the log line.
    EXPECT_NE(std::find(shown.begin(), shown.end(), "Cannot read " + folder + "bad/: " + c.reason),
              shown.end())
        << ::testing::PrintToString(shown);
    const std::set<std::string> library = LibrarySet();
    EXPECT_TRUE(library.contains(folder + "a.mp4"));
    EXPECT_TRUE(library.contains(folder + "z/c.mp4"));
    EXPECT_FALSE(library.contains(folder + "bad/b.mp4"));
  }
}

// A watched folder that is there but cannot be read is logged as a subfolder would be; one that
// is gone (an unplugged disk) passes without a word.
TEST_F(ScannerTest, UnreadableWatchedFolderIsLoggedAndAGoneOneIsNot) {
  const std::string locked = dir_.MakeFolder("locked");
  dir_.Write("locked/a.mp4");
  const std::string gone = dir_.Path("gone/");
  FailingDisk disk({{.path = locked, .error = EACCES, .fault = Fault::kLocked}});
  ScopedFileSystem failing(disk);
  ScannerUnderTest().Queue(locked);
  ASSERT_TRUE(ScannerUnderTest().ScanPass());
  // The folder exists when queued and is removed before the pass runs. Only the absence of a
  // "Cannot read" line is checked, not the pass's result.
  std::filesystem::create_directories(gone);
  ScannerUnderTest().Queue(gone);
  std::filesystem::remove(gone);
  ScannerUnderTest().ScanPass();

  const Paths shown = TakeShown();
  EXPECT_NE(std::find(shown.begin(), shown.end(), "Cannot read " + locked + ": Permission denied"),
            shown.end())
      << ::testing::PrintToString(shown);
  for (const std::string& line : shown) EXPECT_FALSE(line.starts_with("Cannot read " + gone));
  // The locked folder's a.mp4 is never listed, so the library stays empty.
  EXPECT_EQ(LibraryPaths(), Paths{});
}

TEST_F(ScannerTest, NothingQueuedOrWatchedMeansNoPass) {
  EXPECT_FALSE(ScannerUnderTest().ScanPass());
  EXPECT_EQ(passes_, 0);
  EXPECT_TRUE(TakeShown().empty());
}

TEST_F(ScannerTest, BusyHelperPostponesThePass) {
  bool busy = true;
  hooks_.helperBusy = [&] { return busy; };
  const std::string film = dir_.Path("a.mp4");
  ScannerUnderTest().Queue(film);

  // BeginPass returns false before touching the queue, so the path stays queued and the timer
  // stays enabled for a later tick.
  EXPECT_FALSE(ScannerUnderTest().ScanPass());
  EXPECT_EQ(LibraryPaths(), Paths{});
  EXPECT_EQ(ScannerUnderTest().QueuedPaths(), Paths{film});
  EXPECT_TRUE(ScannerUnderTest().ScanTimerEnabled());
  EXPECT_EQ(passes_, 0);

  busy = false;
  EXPECT_TRUE(ScannerUnderTest().ScanPass());
  EXPECT_EQ(LibraryPaths(), Paths{film});
}

TEST_F(ScannerTest, ScanTimerRunsWhileSomethingIsQueued) {
  EXPECT_FALSE(ScannerUnderTest().ScanTimerEnabled());
  ScannerUnderTest().Queue(dir_.Path("a.mp4"));
  EXPECT_TRUE(ScannerUnderTest().ScanTimerEnabled());
  ASSERT_TRUE(ScannerUnderTest().ScanPass());
  EXPECT_FALSE(ScannerUnderTest().ScanTimerEnabled());

  // QueueWatchedFolders enables the timer even when no folder is watched and nothing is queued.
  ScannerUnderTest().QueueWatchedFolders();  // even with none watched, as the rescan timer does
  EXPECT_TRUE(ScannerUnderTest().ScanTimerEnabled());
}

TEST_F(ScannerTest, DroppedPathsShowTheQueueSize) {
  struct Case {
    Paths dropped;
    Paths queued;
    const char* status;
  };
  for (const Case& c : {
           // The count is the size of the queue, not of the drop. Blank texts ("  ", "") are
           // skipped, while a path with outer spaces is kept as it is.
           Case{{"/v/a.mp4"}, {"/v/a.mp4"}, "1 item added"},
           Case{{"/v/a.mp4", "/v/b"}, {"/v/a.mp4", "/v/b"}, "2 items added"},
           Case{{"  ", "", " /v/spaced name.mp4 "}, {" /v/spaced name.mp4 "}, "1 item added"},
       }) {
    LibraryEntries library{1};
    WatchedFolders folders;
    // Each case builds its own scanner, library and folders but shares status_ and the log, so
    // TakeShown returns only that case's line.
    Scanner scanner(library, folders, status_);
    scanner.QueueDropped(c.dropped);
    EXPECT_EQ(scanner.QueuedPaths(), c.queued);
    EXPECT_EQ(status_.Text(), c.status);
    EXPECT_EQ(TakeShown(), Paths{c.status});
    EXPECT_TRUE(scanner.ScanTimerEnabled());
  }
}

TEST_F(ScannerTest, AddedFoldersAreCleanedUpWatchedAndQueued) {
  // Only the first "//" collapses, giving "/media/films//new/". "/a/" already ends in '/', and ""
  // is ignored.
  ScannerUnderTest().AddWatchedFolder("/media//films//new");
  ScannerUnderTest().AddWatchedFolder("/a/");
  ScannerUnderTest().AddWatchedFolder("");
  EXPECT_EQ(ScannerUnderTest().Folders(), (Paths{"/media/films//new/", "/a/"}));
  EXPECT_EQ(ScannerUnderTest().QueuedPaths(), (Paths{"/media/films//new/", "/a/"}));
  EXPECT_EQ(ScannerUnderTest().SortedFolders(), (Paths{"/a/", "/media/films//new/"}));
}

TEST_F(ScannerTest, RemovedFoldersLeaveTheQueueAndKeepTheirRows) {
  const std::string keep = dir_.MakeFolder("keep");
  const std::string drop = dir_.MakeFolder("drop");
  dir_.Write("drop/a.mp4");
  ScannerUnderTest().AddWatchedFolder(drop);
  ASSERT_TRUE(ScannerUnderTest().ScanPass());

  ScannerUnderTest().AddWatchedFolder(keep);
  ScannerUnderTest().QueueWatchedFolders();
  ScannerUnderTest().Queue(dir_.Path("b.mp4"));
  // Every queued entry equal to drop is erased. keep stays twice: AddWatchedFolder queued it, and
  // QueueWatchedFolders queued it again.
  ScannerUnderTest().RemoveWatchedFolders({drop});

  EXPECT_EQ(ScannerUnderTest().Folders(), Paths{keep});
  EXPECT_EQ(ScannerUnderTest().QueuedPaths(), (Paths{keep, keep, dir_.Path("b.mp4")}));
  EXPECT_EQ(LibraryPaths(), Paths{drop + "a.mp4"});
}

TEST(FirstRunFoldersTest, OffersOnlyExistingVideoFolders) {
  TempFolder home;
  // HOME is given without its trailing slash, and every other variable reads as "". The shared
  // folder depends on the machine, so the expectation includes it only when it exists.
  const std::string homeVar = home.Path().substr(0, home.Path().size() - 1);
  auto env = [&](const char* name) { return std::string(name) == "HOME" ? homeVar : ""; };
  const bool common = std::filesystem::is_directory(CommonVideoFolder());
  const Paths commonOnly = common ? Paths{CommonVideoFolder()} : Paths{};

  EXPECT_EQ(FirstRunFolders(env), commonOnly);

  home.MakeFolder("Videos");
  Paths both{home.Path("Videos/")};
  both.insert(both.end(), commonOnly.begin(), commonOnly.end());
  EXPECT_EQ(FirstRunFolders(env), both);

  // An empty HOME makes MyVideoFolder throw, and FirstRunFolders passes the exception on.
  EXPECT_THROW(FirstRunFolders([](const char*) { return std::string(); }), std::runtime_error);
}

}  // namespace
}  // namespace vidoria
