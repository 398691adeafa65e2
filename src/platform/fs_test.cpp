// The file and host facts on real files in a temporary folder, and the failing disk tests put in
// their place.
#include "platform/fs.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/file_bytes.h"
#include "platform/folder_walk.h"
#include "platform/fs_for_tests.h"
#include "platform/temp_folder_for_tests.h"

namespace vidoria {
namespace {

const char* KindName(PathKind kind) {
  switch (kind) {
    case PathKind::kNone:
      return "none";
    case PathKind::kFile:
      return "file";
    case PathKind::kFolder:
      return "folder";
    case PathKind::kLink:
      return "link";
    case PathKind::kOther:
      return "other";
  }
  return "?";
}

// "file", "folder"... or the error's text.
std::string What(const OsResult<PathFacts>& facts) {
  // A success shows as the kind's name and an error as "error: " plus its text, so one string
  // comparison covers both.
  return facts ? KindName(facts->kind) : "error: " + facts.Error().Text();
}

class FsTest : public ::testing::Test {
 protected:
  // Each test gets a fresh folder with a 5-byte file, a folder, a link to the file, a dangling
  // link and a named pipe.
  FsTest() {
    dir_.Write("file.txt", "12345");
    dir_.MakeFolder("folder");
    // The link holds the text "file.txt", 8 bytes, which is the size StatNoFollow reports for it.
    dir_.Link("file.txt", "link");
    dir_.Link("nowhere", "dangling");
    EXPECT_EQ(::mkfifo(dir_.Path("pipe").c_str(), 0644), 0);
  }

  TempFolder dir_;
};

TEST_F(FsTest, StatTellsWhatIsThereAndStatNoFollowStopsAtALink) {
  // Each name with what Stat (links followed) and StatNoFollow (the last name itself) should say.
  // A dangling link is nothing when followed but a link itself, and an empty name is nothing to
  // both.
  const struct {
    std::string name;
    std::string followed;
    std::string itself;
  } cases[] = {
      {"file.txt", "file", "file"},
      {"folder", "folder", "folder"},
      {"link", "file", "link"},
      {"dangling", "none", "link"},
      {"pipe", "other", "other"},
      {"missing", "none", "none"},
      {"", "none", "none"},
      // A file where a folder should be is no "nothing there": the caller is told why.
      {"file.txt/inside", "error: stat failed: Not a directory",
       "error: stat failed: Not a directory"},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.name);
    // The empty case passes "" itself rather than the folder's path.
    const std::string path = each.name.empty() ? "" : dir_.Path(each.name);
    EXPECT_EQ(What(Stat(path)), each.followed);
    EXPECT_EQ(What(StatNoFollow(path)), each.itself);
  }
  EXPECT_TRUE(IsFolder(dir_.Path("folder")));
  EXPECT_FALSE(IsFolder(dir_.Path("file.txt")));
  EXPECT_FALSE(IsFolder(dir_.Path("file.txt/inside")));
}

TEST_F(FsTest, StatGivesSizeAndModificationTime) {
  // times[0] is the access time and times[1] the modification time; the 42 nanoseconds check that
  // sub-second precision survives.
  const timespec times[2] = {{.tv_sec = 1000, .tv_nsec = 0}, {.tv_sec = 1234567890, .tv_nsec = 42}};
  ASSERT_EQ(::utimensat(AT_FDCWD, dir_.Path("file.txt").c_str(), times, 0), 0);
  // Asked through the link, so the size and time come from the file it points at.
  const OsResult<PathFacts> facts = Stat(dir_.Path("link"));
  ASSERT_TRUE(facts);
  EXPECT_EQ(facts->size, 5);
  EXPECT_EQ(facts->modified.tv_sec, 1234567890);
  EXPECT_EQ(facts->modified.tv_nsec, 42);
  // The link itself: its own size, the length of the target it holds.
  EXPECT_EQ(StatNoFollow(dir_.Path("link"))->size, 8);
}

TEST_F(FsTest, OpenForReadingKeepsOnlyRegularFilesOpen) {
  OsResult<OpenedFile> file = OpenForReading(dir_.Path("link"));
  ASSERT_TRUE(file);
  EXPECT_EQ(file->facts.kind, PathKind::kFile);
  EXPECT_EQ(file->facts.size, 5);
  ASSERT_TRUE(file->fd.Valid());
  char bytes[8] = {};
  EXPECT_EQ(::read(file->fd.Get(), bytes, sizeof bytes), 5);
  EXPECT_STREQ(bytes, "12345");
  // The descriptor must be close-on-exec.
  EXPECT_EQ(::fcntl(file->fd.Get(), F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);

  // A pipe without a writer would block an ordinary open.
  const struct {
    std::string name;
    PathKind kind;
  } others[] = {{"folder", PathKind::kFolder}, {"pipe", PathKind::kOther}};
  // A folder and a pipe both open, but only their facts come back; the descriptor is closed.
  for (const auto& other : others) {
    SCOPED_TRACE(other.name);
    const OsResult<OpenedFile> opened = OpenForReading(dir_.Path(other.name));
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->facts.kind, other.kind);
    EXPECT_FALSE(opened->fd.Valid());
  }

  const OsResult<OpenedFile> missing = OpenForReading(dir_.Path("missing"));
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.Error().Text(), "open failed: No such file or directory");
}

TEST_F(FsTest, ForEachEntryListsTheFolderWithTheKindsItsListingTells) {
  std::map<std::string, PathKind> seen;
  // A nullopt kind is recorded as kNone, so a file system that does not tell the kind would fail
  // the comparison.
  const OsStatus listed = ForEachEntry(dir_.Path(), [&](std::string_view name, auto kind) {
    // ext4, tmpfs and btrfs all say; a file system that does not would give nullopt.
    seen.emplace(name, kind.value_or(PathKind::kNone));
  });
  ASSERT_TRUE(listed) << listed.Error().Text();
  EXPECT_EQ(seen, (std::map<std::string, PathKind>{{"file.txt", PathKind::kFile},
                                                   {"folder", PathKind::kFolder},
                                                   {"link", PathKind::kLink},
                                                   {"dangling", PathKind::kLink},
                                                   {"pipe", PathKind::kOther}}));

  // A missing folder fails at OpenFolder, so the callback must never run.
  const OsStatus missing = ForEachEntry(
      dir_.Path("missing"), [](std::string_view, auto) { ADD_FAILURE() << "nothing to list"; });
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.Error().Text(), "cannot be listed: No such file or directory");
  // O_DIRECTORY makes a plain file fail with ENOTDIR.
  EXPECT_EQ(ForEachEntry(dir_.Path("file.txt"), [](std::string_view, auto) {}).Error().code,
            ENOTDIR);
}

TEST_F(FsTest, PermissionQuestionsAnswerWithTheSystemsReason) {
  EXPECT_TRUE(CanListFolder(dir_.Path("folder")));
  EXPECT_TRUE(CanSearchFolder(dir_.Path("folder")));
  EXPECT_TRUE(CanReadFile(dir_.Path("file.txt")));
  EXPECT_EQ(CanListFolder(dir_.Path("file.txt")).Error().Text(),
            "cannot be listed: Not a directory");
  EXPECT_EQ(CanReadFile(dir_.Path("missing")).Error().Text(),
            "cannot be read: No such file or directory");
  EXPECT_EQ(CanSearchFolder(dir_.Path("missing")).Error().Text(),
            "cannot be searched: No such file or directory");
}

TEST(HostFactsTest, HostNameIsTheKernelsWholeName) {
  // The kernel's own copy of the name, to show HostName returns it whole, not cut short.
  std::ifstream kernel("/proc/sys/kernel/hostname");
  std::string expected;
  if (!std::getline(kernel, expected)) GTEST_SKIP() << "no /proc/sys/kernel/hostname";
  EXPECT_EQ(HostName(), expected);
}

TEST(HostFactsTest, InterfacesUpHaveDottedAddressesAndLoopbackIsMarked) {
  const OsResult<std::vector<InterfaceAddress>> up = UpInterfaceAddresses();
  ASSERT_TRUE(up) << up.Error().Text();
  bool loopbackSeen = false;
  for (const InterfaceAddress& each : *up) {
    SCOPED_TRACE(each.interface + " " + each.address);
    EXPECT_FALSE(each.interface.empty());
    in_addr parsed{};
    EXPECT_EQ(::inet_pton(AF_INET, each.address.c_str(), &parsed), 1);
    // Only a 127.x address is required to be marked as loopback. Every address is checked first,
    // and the test skips at the end only when no loopback address was up.
    if (each.address.starts_with("127.")) {
      EXPECT_TRUE(each.loopback);
      loopbackSeen = true;
    }
  }
  if (!loopbackSeen) GTEST_SKIP() << "no loopback interface is up here";
}

// The failing disk itself: which calls fail where, and that the real disk is back after it.
class FailingDiskTest : public FsTest {};

TEST_F(FailingDiskTest, GoneFailsEverythingOnAndUnderThePathAndNothingBeside) {
  dir_.Write("data/stored.txt", "kept");
  dir_.Write("data2/stored.txt", "beside");
  const std::string data = dir_.Path("data");
  {
    // kGone with EIO: the folder, its path with a slash and a file under it all fail for stat,
    // lstat, open and access.
    FailingDisk disk({{.path = data, .error = EIO, .fault = Fault::kGone}});
    ScopedFileSystem failing(disk);
    for (const std::string& path : {data, data + "/", data + "/stored.txt"}) {
      SCOPED_TRACE(path);
      EXPECT_EQ(What(Stat(path)), "error: stat failed: Input/output error");
      EXPECT_EQ(What(StatNoFollow(path)), "error: stat failed: Input/output error");
      EXPECT_EQ(OpenForReading(path).Error().code, EIO);
      EXPECT_EQ(CanReadFile(path).Error().code, EIO);
    }
    EXPECT_EQ(CanListFolder(data).Error().code, EIO);
    EXPECT_EQ(ReadFileBytes(data + "/stored.txt").Error().Text(),
              "cannot be opened: Input/output error");
    // data2 shares the prefix "data" but is not under it, so it still reads.
    EXPECT_EQ(ReadFileBytes(dir_.Path("data2/stored.txt")).Value(), "beside");
    EXPECT_EQ(What(Stat(dir_.Path("data2"))), "folder");
  }
  // Once the scope ends, the real disk is back and the same file reads again.
  EXPECT_EQ(ReadFileBytes(data + "/stored.txt").Value(), "kept");
}

TEST_F(FailingDiskTest, LockedPathStillShowsButCannotBeOpenedNorLookedInto) {
  dir_.Write("tree/a.mp4");
  dir_.Write("tree/locked/b.mp4");
  dir_.Write("tree/open/c.mp4");
  const std::string locked = dir_.Path("tree/locked");
  // kLocked with EACCES: the folder still answers stat and lstat, even with a trailing slash, but
  // listing it, searching it and anything beneath it fail.
  FailingDisk disk({{.path = locked, .error = EACCES, .fault = Fault::kLocked}});
  ScopedFileSystem failing(disk);

  EXPECT_EQ(What(Stat(locked)), "folder");
  EXPECT_EQ(What(StatNoFollow(locked + "/")), "folder");
  EXPECT_EQ(CanListFolder(locked).Error().Text(), "cannot be listed: Permission denied");
  EXPECT_EQ(CanSearchFolder(locked).Error().code, EACCES);
  EXPECT_EQ(What(Stat(locked + "/b.mp4")), "error: stat failed: Permission denied");

  // A walk reports the folder it could not read and lists the rest.
  std::set<std::pair<std::string, int>> unreadable;
  // No stop function, and unreadable folders are collected. The walk reports the locked folder
  // once, with its slash and EACCES, and still lists the files beside it.
  const std::vector<std::string> files = ListFilesRecursive(
      dir_.Path("tree"),
      WalkWatch{.stopped = {}, .unreadable = [&](const std::string& folder, int error) {
                  unreadable.emplace(folder, error);
                }});
  EXPECT_EQ(std::set<std::string>(files.begin(), files.end()),
            (std::set<std::string>{dir_.Path("tree/a.mp4"), dir_.Path("tree/open/c.mp4")}));
  EXPECT_EQ(unreadable, (std::set<std::pair<std::string, int>>{{locked + "/", EACCES}}));
}

}  // namespace
}  // namespace vidoria
