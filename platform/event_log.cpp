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

extern char** environ;

namespace platform {

namespace {

std::string Printable(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
  return out;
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
  ::openlog("splash", LOG_PID | LOG_NDELAY, LOG_USER);
  if (fileName != nullptr && *fileName != '\0') {
    fileName_ = fileName;
    fd_ = ::open(fileName, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY, 0600);
    if (fd_ < 0) {
      std::string why = "SPLASH_LOG ( " + fileName_ + " ) cannot be opened: " + std::strerror(errno);
      ::syslog(LOG_WARNING, "%s", Printable(why).c_str());
      fileProblemTold_ = true;
    }
  }
}

SystemLog::~SystemLog() {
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
  if (n != static_cast<ssize_t>(line.size()) && !fileProblemTold_) {
    fileProblemTold_ = true;
    std::string why = "SPLASH_LOG ( " + fileName_ +
                      " ) cannot be written: " + (n < 0 ? std::strerror(errno) : "short write");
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
      char* end = nullptr;
      long fd = std::strtol(name.c_str() + 3, &end, 10);
      if (end != name.c_str() + 3 && *end == '\0' && fd >= 0 && fd < 1 << 20 &&
          FdStat(static_cast<int>(fd), other) && SameFile(err, other))
        return true;
    } else if (::stat(name.c_str(), &other) == 0 && SameFile(err, other)) {
      return true;
    }
  }
  return false;
}

std::vector<std::string> LineNamesFromEnvironment() {
  std::vector<std::string> names;
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
    std::string_view entry(*e);
    if (!entry.starts_with("SPLASH_COM")) continue;
    size_t eq = entry.find('=');
    if (eq == std::string_view::npos || eq == 10) continue;
    std::string_view digits = entry.substr(10, eq - 10);
    if (digits.find_first_not_of("0123456789") != std::string_view::npos) continue;
    if (eq + 1 < entry.size()) names.emplace_back(entry.substr(eq + 1));
  }
  return names;
}

void ReportFault(std::string_view text) {
  SystemClock clock;
  {
    SystemLog log(clock, std::getenv("SPLASH_LOG"));
    log.Write(text);
  }
  if (StandardErrorIsCallerLine(LineNamesFromEnvironment())) return;
  std::string line(text);
  line += '\n';
  (void)!::write(2, line.data(), line.size());  // on the way to abort: nothing left to try
}

}  // namespace platform
