#include "platform/fault_restore.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstddef>
#include <cstring>
#include <ctime>

namespace platform {

namespace {

// Filled in ordinary code, read by the handler: a slot is in use only once its fields are
// written (used is set last, and cleared first).
struct Slot {
  volatile sig_atomic_t used = 0;
  int fd = -1;
  bool hasModes = false;
  bool callersLine = false;
  int fileFlags = -1;
  struct termios modes {};
  char leave[128] = {};
  size_t leaveLength = 0;
};

constexpr int kSlots = 8;
Slot gSlots[kSlots];
volatile sig_atomic_t gStatus = 6;
char gProgram[32] = "splash";
volatile sig_atomic_t gLogFd = -1;
long gUtcOffset = 0;  // seconds east of UTC when the log file was handed over
// The handler's own stack: a fault from a stack overflow has none left.
alignas(16) char gAltStack[64 * 1024];

void WriteAll(int fd, const char* p, size_t n) {
  while (n > 0) {
    ssize_t w = ::write(fd, p, n);
    if (w <= 0) return;  // a fault's last words: nothing to retry
    p += w;
    n -= static_cast<size_t>(w);
  }
}

// A line built without allocating (async-signal-safe).
struct Text {
  char buf[256];
  size_t n = 0;
  void Add(const char* s) {
    while (*s != '\0' && n < sizeof buf) buf[n++] = *s++;
  }
  void Add(long v) {
    char digits[24];
    int k = 0;
    bool negative = v < 0;
    unsigned long u = negative ? 0UL - static_cast<unsigned long>(v) : static_cast<unsigned long>(v);
    do {
      digits[k++] = static_cast<char>('0' + u % 10);
      u /= 10;
    } while (u != 0);
    if (negative && n < sizeof buf) buf[n++] = '-';
    while (k > 0 && n < sizeof buf) buf[n++] = digits[--k];
  }
};

// "YYYY-MM-DD HH:MM:SS " of now, local time as it was when the log was handed over:
// localtime is not safe here.
void AddTimeStamp(Text& t) {
  struct timespec ts {};
  clock_gettime(CLOCK_REALTIME, &ts);
  long long s = static_cast<long long>(ts.tv_sec) + gUtcOffset;
  long long days = s >= 0 ? s / 86400 : (s - 86399) / 86400;
  long secs = static_cast<long>(s - days * 86400);
  // Civil date from days since 1970-01-01 (the proleptic Gregorian calendar).
  long long z = days + 719468;
  long long era = (z >= 0 ? z : z - 146096) / 146097;
  long long doe = z - era * 146097;
  long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  long long mp = (5 * doy + 2) / 153;
  long day = static_cast<long>(doy - (153 * mp + 2) / 5 + 1);
  long month = static_cast<long>(mp < 10 ? mp + 3 : mp - 9);
  long year = static_cast<long>(yoe + era * 400 + (month <= 2 ? 1 : 0));
  auto two = [&t](long v) {
    if (v < 10) t.Add("0");
    t.Add(v);
  };
  t.Add(year);
  t.Add("-");
  two(month);
  t.Add("-");
  two(day);
  t.Add(" ");
  two(secs / 3600);
  t.Add(":");
  two(secs / 60 % 60);
  t.Add(":");
  two(secs % 60);
  t.Add(" ");
}

const char* SignalName(int sig) {
  switch (sig) {
    case SIGSEGV:
      return "SIGSEGV";
    case SIGBUS:
      return "SIGBUS";
    case SIGILL:
      return "SIGILL";
    case SIGFPE:
      return "SIGFPE";
    case SIGABRT:
      return "SIGABRT";
    default:
      return "a fatal signal";
  }
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Standard error is the caller's screen when it is a socket or one of the kept caller's lines.
bool StandardErrorIsACallersLine() {
  struct stat err {};
  if (fstat(STDERR_FILENO, &err) != 0) return true;
  if (S_ISSOCK(err.st_mode)) return true;
  for (const Slot& s : gSlots) {
    if (!s.used || !s.callersLine) continue;
    struct stat line {};
    if (fstat(s.fd, &line) == 0 && SameFile(err, line)) return true;
  }
  return false;
}

// "program[pid]: " and the text after its own "program: ", as syslog tags a line.
void AddTagged(Text& out, const Text& text) {
  out.Add(gProgram);
  out.Add("[");
  out.Add(static_cast<long>(getpid()));
  out.Add("]: ");
  for (size_t i = std::strlen(gProgram) + 2; i < text.n && out.n < sizeof out.buf; ++i)
    out.buf[out.n++] = text.buf[i];
}

// syslog(3) is not safe here: the datagram it would send, without its time stamp.
void SendToSystemLog(const Text& line) {
  Text d;
  d.Add("<11>");  // LOG_USER | LOG_ERR
  AddTagged(d, line);
  int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return;
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::memcpy(addr.sun_path, "/dev/log", sizeof "/dev/log");
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0)
    (void)::send(fd, d.buf, d.n, MSG_NOSIGNAL | MSG_DONTWAIT);
  ::close(fd);
}

void OnFatalSignal(int sig) {
  RestoreAfterFault();
  bool line = false;
  for (const Slot& s : gSlots) line = line || (s.used && s.callersLine);
  Text text;
  text.Add(gProgram);
  text.Add(": internal failure: ");
  text.Add(SignalName(sig));
  text.Add(" (signal ");
  text.Add(static_cast<long>(sig));
  text.Add(line ? "); terminal and line restored" : "); terminal restored");
  SendToSystemLog(text);
  if (int log = gLogFd; log >= 0) {
    // As the log file's other lines: "YYYY-MM-DD HH:MM:SS splash[pid]: text".
    Text stamped;
    AddTimeStamp(stamped);
    AddTagged(stamped, text);
    stamped.Add("\n");
    WriteAll(log, stamped.buf, stamped.n);
  }
  Text withEnd = text;
  withEnd.Add("\n");
  if (!StandardErrorIsACallersLine()) WriteAll(STDERR_FILENO, withEnd.buf, withEnd.n);
  _exit(gStatus);
}

}  // namespace

void FaultRestore::Keep(int fd, const struct termios* saved, bool callersLine, std::string_view leave,
                        int fileFlags) {
  Forget();
  if (fd < 0) return;
  for (int i = 0; i < kSlots; ++i) {
    Slot& s = gSlots[i];
    if (s.used) continue;
    s.fd = fd;
    s.hasModes = saved != nullptr;
    if (saved != nullptr) s.modes = *saved;
    s.callersLine = callersLine;
    s.fileFlags = fileFlags;
    s.leaveLength = std::min(leave.size(), sizeof s.leave);
    if (s.leaveLength > 0)
      std::memcpy(s.leave, leave.data(), s.leaveLength);  // an empty view may have no data
    std::atomic_signal_fence(std::memory_order_seq_cst);
    s.used = 1;
    slot_ = i;
    return;
  }
}

void FaultRestore::Forget() {
  if (slot_ < 0) return;
  gSlots[slot_].used = 0;
  slot_ = -1;
}

void InstallFaultHandlers(int status, const char* program) {
  gStatus = status;
  size_t n = std::min(std::strlen(program), sizeof gProgram - 1);
  std::memcpy(gProgram, program, n);
  gProgram[n] = '\0';
  stack_t st{};
  st.ss_sp = gAltStack;
  st.ss_size = sizeof gAltStack;
  sigaltstack(&st, nullptr);
  struct sigaction sa {};
  sa.sa_handler = OnFatalSignal;
  sigemptyset(&sa.sa_mask);
  // A fault inside the handler ends the program the default way.
  sa.sa_flags = SA_ONSTACK | SA_RESETHAND;
  for (int sig : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT}) sigaction(sig, &sa, nullptr);
}

int SetFaultLogFd(int fd) {
  int before = gLogFd;
  time_t now = time(nullptr);
  struct tm local {};
  if (localtime_r(&now, &local) != nullptr) gUtcOffset = local.tm_gmtoff;
  gLogFd = fd;
  return before;
}

void RestoreAfterFault() {
  for (Slot& s : gSlots) {
    if (!s.used) continue;
    if (s.leaveLength > 0) WriteAll(s.fd, s.leave, s.leaveLength);
    if (s.hasModes) tcsetattr(s.fd, TCSANOW, &s.modes);
    if (s.fileFlags >= 0) fcntl(s.fd, F_SETFL, s.fileFlags);
  }
}

void EndAfterFault(int status) { _exit(status); }

}  // namespace platform
