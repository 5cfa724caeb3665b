#include "platform/event_log.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "files/descriptor.h"
#include "files/paths.h"
#include "platform/fault_restore.h"
#include "platform/stream_device.h"

namespace platform {

namespace {

// C0 and DEL, the C1 controls as raw bytes (0x9B is CSI to an 8-bit terminal) and in their
// UTF-8 form (C2 80 to C2 9F, one '?' each): nothing in a line can move a reader's cursor.
std::string Printable(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    auto c = static_cast<unsigned char>(text[i]);
    if (c == 0xC2 && i + 1 < text.size()) {
      auto next = static_cast<unsigned char>(text[i + 1]);
      if (next >= 0x80 && next <= 0x9F) {
        out += '?';
        ++i;
        continue;
      }
    }
    bool control = c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F);
    out += control ? '?' : static_cast<char>(c);
  }
  return out;
}

// The sysop's log file: links on the way only as the files layer allows, no waiting on a FIFO
// or a device, a plain file or nothing.
int OpenLogFile(const std::string& name, std::string& why) {
  std::string path;
  if (!files::FollowLinks(name, path, &why)) return -1;
  return files::OpenPlainFile(path, O_WRONLY | O_APPEND | O_CREAT | O_NOCTTY, 0600, &why);
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool FdStat(int fd, struct stat& st) { return ::fstat(fd, &st) == 0; }

}  // namespace

std::string LogFileLine(const WallTime& t, long pid, std::string_view text) {
  char stamp[64];
  std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d %02d:%02d:%02d splash[%ld]: ", t.year, t.month, t.day,
                t.hour, t.minute, t.second, pid);
  std::string line = stamp;
  line += Printable(text);
  line += '\n';
  return line;
}

SystemLog::SystemLog(const Clock& clock, const char* fileName) : clock_(clock) {
  // The system log is reached at the first line, not before the caller sees anything.
  ::openlog("splash", LOG_PID, LOG_USER);
  if (fileName != nullptr && *fileName != '\0') {
    fileName_ = fileName;
    std::string problem;
    fd_ = OpenLogFile(fileName_, problem);
    if (fd_ < 0) {
      std::string why = "SPLASH_LOG ( " + fileName_ + " ) cannot be opened: " + problem;
      ::syslog(LOG_WARNING, "%s", Printable(why).c_str());
      fileProblemTold_ = true;
    }
  }
  // A crash's one line goes to the file too.
  if (fd_ >= 0) faultLogBefore_ = SetFaultLogFd(fd_);
}

SystemLog::~SystemLog() {
  if (fd_ >= 0) SetFaultLogFd(faultLogBefore_);
  if (fd_ >= 0) ::close(fd_);
  ::closelog();
}

void SystemLog::Write(std::string_view text) {
  std::string printable = Printable(text);
  ::syslog(LOG_NOTICE, "%s", printable.c_str());
  if (fd_ < 0) return;
  // One write per line: with O_APPEND the kernel places it whole at the end of the file,
  // whatever the other nodes write at the same time.
  std::string line = LogFileLine(clock_.Now(), static_cast<long>(::getpid()), text);
  ssize_t n;
  do {
    n = ::write(fd_, line.data(), line.size());
  } while (n < 0 && errno == EINTR);
  int err = errno;
  if (n > 0 && n < static_cast<ssize_t>(line.size())) {
    // A full disk took only the start of the line: take it back while the file still ends
    // with it, so the next line (this node's or another's) starts a line of its own.
    off_t end = ::lseek(fd_, 0, SEEK_CUR);
    struct stat st {};
    if (end >= n && ::fstat(fd_, &st) == 0 && st.st_size == end) (void)!::ftruncate(fd_, end - n);
  }
  if (n != static_cast<ssize_t>(line.size()) && !fileProblemTold_) {
    fileProblemTold_ = true;
    std::string why = "SPLASH_LOG ( " + fileName_ + " ) cannot be written: " +
                      (n < 0 ? std::strerror(err) : "only part of a line could be written");
    ::syslog(LOG_WARNING, "%s", Printable(why).c_str());
  }
}

bool StandardErrorIsCallerLine(const std::vector<std::string>& lineNames) {
  struct stat err;
  if (!FdStat(2, err)) return false;
  if (S_ISSOCK(err.st_mode)) return true;
  for (const std::string& name : lineNames) {
    struct stat other;
    if (name == "-") {
      if ((FdStat(0, other) && SameFile(err, other)) || (FdStat(1, other) && SameFile(err, other)))
        return true;
    } else if (name.starts_with("fd:")) {
      // Read as the line was opened: a name the door could not open is no caller's line.
      int fd = StreamLineFd(name);
      if (fd >= 0 && FdStat(fd, other) && SameFile(err, other)) return true;
    } else if (::stat(name.c_str(), &other) == 0 && SameFile(err, other)) {
      return true;
    }
  }
  return false;
}

namespace {
const Settings* gFaultSettings = nullptr;
}  // namespace

void SetFaultSettings(const Settings* settings) { gFaultSettings = settings; }

void ReportFault(std::string_view text) {
  static const Settings kNone;
  const Settings& settings = gFaultSettings != nullptr ? *gFaultSettings : kNone;
  SystemClock clock;
  {
    SystemLog log(clock, settings.logFile.c_str());
    log.Write(text);
  }
  if (StandardErrorIsCallerLine(settings.LineNames())) return;
  std::string line(text);
  line += '\n';
  (void)!::write(2, line.data(), line.size());  // on the way to abort: nothing left to try
}

}  // namespace platform
