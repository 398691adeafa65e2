/*
 * Writes time-stamped lines to log files named after the running program, through one process-wide
 * LogWriter or an instance built with its own Options. Nothing is written until Start. WriteLine
 * builds the line and its file name under the mutex and queues it. The first caller that finds no
 * write under way drains the queue outside the lock, sending each run of lines for one file in one
 * write. The descriptor stays open between lines; it is reopened when the path changes, a write
 * fails, or a periodic stat shows the name now leads elsewhere.
 */
#include "server/log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <system_error>
#include <utility>

#include "server/exceptions.h"

namespace vidoria {
namespace {

std::string RunningProgramFile() {
  // realpath allocates with malloc, so free releases it; an empty string means the path could not
  // be resolved.
  std::unique_ptr<char, void (*)(void*)> path(::realpath("/proc/self/exe", nullptr), std::free);
  return path ? std::string(path.get()) : std::string();
}

std::string SystemTempFolder() {
  const char* tmp = std::getenv("TMPDIR");
  // An empty TMPDIR counts as unset.
  return tmp && *tmp ? std::string(tmp) : std::string("/tmp");
}

LocalTime SystemLocalTime() {
  // localtime_r is worth sparing when many lines fall in one second.
  thread_local std::time_t last = -1;
  thread_local LocalTime lastTime{};
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  if (now != last) {
    std::tm t{};
    ::localtime_r(&now, &t);
    // tm counts years from 1900 and months from 0.
    lastTime = {t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec};
    last = now;
  }
  return lastTime;
}

LogWriter::Options WithDefaults(LogWriter::Options options) {
  if (options.programFile.empty()) options.programFile = RunningProgramFile();
  if (options.tempFolder.empty()) options.tempFolder = SystemTempFolder();
  if (!options.clock) options.clock = SystemLocalTime;
  if (!options.ticks) options.ticks = &std::chrono::steady_clock::now;
  return options;
}

bool SameSecond(const LocalTime& a, const LocalTime& b) {
  return a.second == b.second && a.minute == b.minute && a.hour == b.hour && a.day == b.day &&
         a.month == b.month && a.year == b.year;
}

// As printf's "%0<width>d", without printf.
void AppendNumber(std::string& out, int value, int width) {
  // snprintf puts the '-' before the padding: -5 at width 3 gives "-05".
  if (value < 0) {
    char buf[24];
    const int n = std::snprintf(buf, sizeof buf, "%0*d", width, value);
    out.append(buf, static_cast<size_t>(n));
    return;
  }
  char digits[12];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  // Pads to width but never cuts: 7 at width 2 gives "07", 12345 at width 4 gives "12345".
  for (int i = n; i < width; ++i) out += '0';
  while (n > 0) out += digits[--n];
}

// "yyyy-mm-dd hh:nn:ss; "
std::string Stamp(const LocalTime& t) {
  std::string out;
  out.reserve(24);
  AppendNumber(out, t.year, 4);
  out += '-';
  AppendNumber(out, t.month, 2);
  out += '-';
  AppendNumber(out, t.day, 2);
  out += ' ';
  AppendNumber(out, t.hour, 2);
  out += ':';
  AppendNumber(out, t.minute, 2);
  out += ':';
  AppendNumber(out, t.second, 2);
  out += "; ";
  return out;
}

// "yyyy_mm_dd"
void AppendDateSuffix(std::string& out, const LocalTime& t) {
  AppendNumber(out, t.year, 4);
  out += '_';
  AppendNumber(out, t.month, 2);
  out += '_';
  AppendNumber(out, t.day, 2);
}

std::string WithTrailingSlash(std::string folder) {
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

std::string LogSubfolder(const std::string& parent) {
  return WithTrailingSlash(parent) + std::string(kLogFolderName) + "/";
}

std::string FolderOf(const std::string& file) {
  auto slash = file.find_last_of('/');
  // "srv" gives "." and "/srv" gives "/".
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return file.substr(0, slash);
}

std::string NameOf(const std::string& file) {
  auto slash = file.find_last_of('/');
  return slash == std::string::npos ? file : file.substr(slash + 1);
}

bool EnsureFolder(const std::string& folder) {
  std::error_code ec;
  // Strip the slash: some library versions report an error for "a/b/" even after creating it.
  std::filesystem::path path(folder.size() > 1 ? folder.substr(0, folder.size() - 1) : folder);
  std::filesystem::create_directories(path, ec);
  // True also when the folder already existed, whatever create_directories reported.
  return std::filesystem::is_directory(path, ec);
}

}  // namespace

LogWriter::LogWriter() : LogWriter(Options{}) {}

LogWriter::LogWriter(Options options)
    : options_(WithDefaults(std::move(options))), programName_(NameOf(options_.programFile)) {}

LogWriter::~LogWriter() {
  std::lock_guard lock(mutex_);
  CloseFile();
}

void LogWriter::Start() {
  std::lock_guard lock(mutex_);
  started_ = true;
}

bool LogWriter::Started() const {
  std::lock_guard lock(mutex_);
  return started_;
}

void LogWriter::SetFolder(std::string folder) {
  // Without the slash the files would land beside the folder, named after it.
  if (!folder.empty()) folder = WithTrailingSlash(std::move(folder));
  std::lock_guard lock(mutex_);
  folder_ = std::move(folder);
}

std::string LogWriter::Folder() const {
  std::lock_guard lock(mutex_);
  return folder_;
}

void LogWriter::Log(std::string_view text, std::string_view name) {
  WriteLine(text, name, nullptr);
}

void LogWriter::LogException(std::string_view text, const std::exception& e,
                             std::string_view name) {
  WriteLine(text, name, &e);
}

const std::string& LogWriter::FolderLocked() {
  if (folder_.empty()) {
    // The first line without a set folder picks the log subfolder beside the program, then the
    // temp folder.
    std::string folder = LogSubfolder(FolderOf(options_.programFile));
    if (!EnsureFolder(folder)) {
      folder = LogSubfolder(options_.tempFolder);
      // The temp choice is kept whatever EnsureFolder reports, so the search runs only once.
      EnsureFolder(folder);
    }
    folder_ = std::move(folder);
  }
  return folder_;
}

void LogWriter::CloseFile() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  openPath_.clear();
}

void LogWriter::AppendToFile(const std::string& path, std::string_view data) {
  const auto now = options_.ticks();
  if (fd_ >= 0 && path != openPath_) CloseFile();
  // The name is checked only every kRecheckInterval, not on every line.
  if (fd_ >= 0 && now - checkedAt_ >= kRecheckInterval) {
    // Moved away or deleted: the name no longer leads to the open file.
    checkedAt_ = now;
    struct stat named {};
    if (::stat(path.c_str(), &named) != 0 || static_cast<uint64_t>(named.st_dev) != openDevice_ ||
        static_cast<uint64_t>(named.st_ino) != openInode_) {
      CloseFile();
    }
  }
  if (fd_ < 0) {
    int fd;
    do {
      // O_APPEND puts each write at the current end of the file; an open interrupted by a signal
      // is retried.
      fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return;
    struct stat opened {};
    // Records the file's device and inode, which the recheck above compares with what the name
    // leads to.
    if (::fstat(fd, &opened) != 0) {
      ::close(fd);
      return;
    }
    fd_ = fd;
    openPath_ = path;
    openDevice_ = static_cast<uint64_t>(opened.st_dev);
    openInode_ = static_cast<uint64_t>(opened.st_ino);
    checkedAt_ = now;
  }
  size_t done = 0;
  while (done < data.size()) {
    // Loops over partial writes until the whole batch is out.
    const ssize_t n = ::write(fd_, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      CloseFile();  // the next line starts over with a fresh open
      return;
    }
    done += static_cast<size_t>(n);
  }
}

void LogWriter::WriteLine(std::string_view text, std::string_view name, const std::exception* e) {
  try {
    std::unique_lock lock(mutex_);
    // Lines before Start are dropped.
    if (!started_) return;
    // One reading per line: the stamp and the file's date must agree around midnight.
    const LocalTime now = options_.clock();
    // The stamp text is rebuilt only when the second changes.
    if (stamp_.empty() || !SameSecond(now, stampTime_)) {
      stamp_ = Stamp(now);
      stampTime_ = now;
    }
    PendingLine pending;
    std::string& line = pending.line;
    line.reserve(stamp_.size() + text.size() + 2);
    line += stamp_;
    line += text;
    if (e) {
      line += " Exception! ";
      line += ExceptionClassName(*e);
      line += ": ";
      line += e->what();
    }
    line += "\r\n";

    std::string& file = fileName_;
    file = FolderLocked();
    file += programName_;
    // Normal lines go to "prog.yyyy_mm_dd.log" and, with name "x", to "prog.yyyy_mm_dd.x.log".
    // Exception lines leave out the date: "prog.x.log".
    if (!e) {
      file += '.';
      AppendDateSuffix(file, now);
    }
    if (!name.empty()) {
      file += '.';
      file += name;
    }
    file += ".log";
    // Reuses the shared name while the file stays the same, so WriteBatch can group lines by
    // comparing pointers.
    if (!lastFile_ || *lastFile_ != file) lastFile_ = std::make_shared<const std::string>(file);
    pending.file = lastFile_;
    pending_.push_back(std::move(pending));
    // A thread writing now writes this line too, right after its own: the caller does not wait
    // for the file while another one does, and lines that come together leave in one write.
    if (writing_) return;
    writing_ = true;
    // Clears writing_ under the lock even if WriteBatch throws; otherwise later lines would queue
    // with no one writing them.
    struct Done {
      LogWriter& writer;
      std::unique_lock<std::mutex>& lock;
      ~Done() {
        if (!lock.owns_lock()) lock.lock();
        writer.writing_ = false;
      }
    } done{*this, lock};
    while (!pending_.empty()) {
      // Takes the whole queue. Lines that arrive during the write land in pending_, and the loop
      // picks them up next.
      writingBatch_.swap(pending_);
      lock.unlock();
      WriteBatch();
      writingBatch_.clear();
      lock.lock();
    }
  } catch (...) {
    // A log line is never worth failing the caller over.
  }
}

void LogWriter::WriteBatch() {
  const std::vector<PendingLine>& batch = writingBatch_;
  size_t first = 0;  // of the run of lines for one file
  for (size_t i = 0; i < batch.size(); ++i) {
    // Lines in a row for one file share its name (WriteLine makes a new one only on a change).
    if (i + 1 < batch.size() && batch[i + 1].file == batch[i].file) continue;
    if (first == i) {
      AppendToFile(*batch[i].file, batch[i].line);
    } else {
      batchText_.clear();
      for (size_t j = first; j <= i; ++j) batchText_ += batch[j].line;
      AppendToFile(*batch[i].file, batchText_);
    }
    first = i + 1;
  }
}

LogWriter& ProcessLog() {
  // Created once and never deleted, so it can still be used by code that logs during static
  // destruction.
  static LogWriter* const kWriter = new LogWriter();
  return *kWriter;
}

void StartLog() {
  ProcessLog().Start();
}

void SetLogFolder(std::string folder) {
  ProcessLog().SetFolder(std::move(folder));
}

std::string LogFolder() {
  return ProcessLog().Folder();
}

void Log(std::string_view text, std::string_view name) {
  ProcessLog().Log(text, name);
}

void LogException(std::string_view text, const std::exception& e, std::string_view name) {
  ProcessLog().LogException(text, e, name);
}

}  // namespace vidoria
