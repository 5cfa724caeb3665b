#include "platform/serial_device.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <string_view>
#include <utility>

#include "platform/fault_restore.h"
#include "platform/output_queue.h"
#include "platform/stream_device.h"
#include "platform/termios_device.h"

namespace platform {

speed_t SpeedConstant(int32_t bps) {
  // Linux has no constant for 2000 or 14400; the nearest lower standard rate keeps the line
  // no faster than the board asked for. A pty ignores the rate anyway.
  static constexpr struct {
    int32_t bps;
    speed_t constant;
  } kRates[] = {{50, B50},       {75, B75},        {110, B110},   {134, B134},     {150, B150},
                {200, B200},     {300, B300},      {600, B600},   {1200, B1200},   {1800, B1800},
                {2400, B2400},   {4800, B4800},    {9600, B9600}, {19200, B19200}, {38400, B38400},
                {57600, B57600}, {115200, B115200}};
  speed_t best = B50;
  for (const auto& r : kRates) {
    if (r.bps <= bps) best = r.constant;
  }
  return best;
}

void ApplyLineFormat(struct termios& t, const LineFormat& f) {
  cfmakeraw(&t);
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  // CLOCAL: opening and reading never wait for carrier; carrier is watched through the modem lines.
  t.c_cflag |= CREAD | CLOCAL;
  t.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
  switch (f.dataBits) {
    case 5:
      t.c_cflag |= CS5;
      break;
    case 6:
      t.c_cflag |= CS6;
      break;
    case 7:
      t.c_cflag |= CS7;
      break;
    default:
      t.c_cflag |= CS8;
      break;
  }
  switch (f.parity) {
    case 1:
      t.c_cflag |= PARENB | PARODD;
      break;
    case 2:
      t.c_cflag |= PARENB;
      break;
    case 3:
      t.c_cflag |= PARENB | CMSPAR | PARODD;
      break;
    case 4:
      t.c_cflag |= PARENB | CMSPAR;
      break;
    default:
      break;
  }
  if (f.stopBits == 2) t.c_cflag |= CSTOPB;
  speed_t s = SpeedConstant(f.speed);
  cfsetispeed(&t, s);
  cfsetospeed(&t, s);
}

namespace {

std::string Lowered(const char* text) {
  std::string s = text;
  if (!s.empty() && s[0] >= 'A' && s[0] <= 'Z') s[0] = static_cast<char>(s[0] - 'A' + 'a');
  return s;
}

// The usual cause on a board: the door's user is not in the group that owns the serial lines.
std::string PermissionHint(const std::string& path) {
  std::string user = "the door's user";
  if (const passwd* pw = getpwuid(geteuid())) user = pw->pw_name;
  std::string group = "dialout";
  struct stat st {};
  if (stat(path.c_str(), &st) == 0 && st.st_gid != 0)
    if (const struct group* gr = getgrgid(st.st_gid)) group = gr->gr_name;
  return "permission denied; add " + user + " to group " + group + " (usermod -a -G " + group + " " + user +
         ") and log in again";
}

// Why a device path does not open as a caller's line.
std::string OpenFailure(const std::string& path, int err) {
  switch (err) {
    case ENOENT:
      return "no such device";
    case EACCES:
    case EPERM:
      return PermissionHint(path);
    case EISDIR:
      return "a folder, not a device";
    default:
      return Lowered(std::strerror(err));
  }
}

std::string NotATerminal(int fd) {
  struct stat st {};
  if (fstat(fd, &st) != 0) return "not a terminal";
  if (S_ISREG(st.st_mode)) return "a plain file, not a terminal";
  if (S_ISFIFO(st.st_mode)) return "a pipe, not a terminal";
  return "a device that is not a terminal";
}

// A character device the tty layer drives: sysfs names its subsystem; pty slaves (majors
// 136 to 143) have no sysfs entry.
bool IsTerminalDevice(dev_t device) {
  unsigned maj = major(device);
  if (maj >= 136 && maj <= 143) return true;
  char link[PATH_MAX];
  std::string sys =
      "/sys/dev/char/" + std::to_string(maj) + ":" + std::to_string(minor(device)) + "/subsystem";
  ssize_t n = readlink(sys.c_str(), link, sizeof link - 1);
  if (n < 0) return true;  // no sysfs to ask: the open will tell
  std::string_view target(link, static_cast<size_t>(n));
  return target.size() >= 4 && target.substr(target.size() - 4) == "/tty";
}

class TermiosDevice : public SerialDevice {
 public:
  TermiosDevice(int fd, std::string path, Clock& clock) : fd_(fd), path_(std::move(path)), clock_(clock) {
    haveTermios_ = tcgetattr(fd_, &saved_) == 0;
    haveModemLines_ = ioctl(fd_, TIOCMGET, &savedLines_) == 0;
    struct termios back = ClosingModes();
    fault_.Keep(fd_, haveTermios_ ? &back : nullptr, true);
  }
  ~TermiosDevice() override { Restore(); }

  int Fd() const override { return fd_; }
  bool HangUpWakes() const override { return fd_ >= 0 && !haveModemLines_; }
  bool PacedBySpeed() const override { return fd_ >= 0 && haveModemLines_; }

  bool Configure(const LineFormat& format) override {
    if (fd_ < 0) return false;
    struct termios t {};
    if (tcgetattr(fd_, &t) != 0) return Refused();
    ApplyLineFormat(t, format);
    if (tcsetattr(fd_, TCSANOW, &t) != 0) return Refused();
    if (haveModemLines_) {
      int up = TIOCM_DTR | TIOCM_RTS;
      ioctl(fd_, TIOCMBIS, &up);
    }
    return true;
  }

  ssize_t Read(uint8_t* buf, size_t n) override {
    if (fd_ < 0 || hungUp_) return -1;
    if (suspended_ || n == 0) return 0;
    ssize_t got = ::read(fd_, buf, n);
    if (got > 0) return got;
    if (got == 0) return HungUp();
    // Nothing waiting. A far end that is gone shows as EOF or EIO on the next read, so no
    // extra poll is needed here: it would cost a system call for every byte the door moves.
    if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) return 0;
    return HungUp();
  }

  ssize_t Write(const uint8_t* buf, size_t n) override {
    if (fd_ < 0 || hungUp_) return -1;
    if (n == 0) return 0;
    ssize_t put = ::write(fd_, buf, n);
    if (put >= 0) return put;
    if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) return FarEndGone() ? HungUp() : 0;
    return HungUp();
  }

  uint8_t ModemStatus() override {
    if (fd_ < 0) return 0;
    int lines = 0;
    // A pty or socket has no modem lines; asking again on every carrier test only costs time.
    if (haveModemLines_ && ioctl(fd_, TIOCMGET, &lines) == 0) {
      uint8_t s = 0;
      if (lines & TIOCM_CD) s |= kModemCarrier;
      if (lines & TIOCM_RI) s |= kModemRing;
      if (lines & TIOCM_DSR) s |= kModemDsr;
      if (lines & TIOCM_CTS) s |= kModemCts;
      return s;
    }
    // No modem lines (pty, socket): carrier is the stream being up.
    if (hungUp_ || FarEndGone()) {
      hungUp_ = true;
      return 0;
    }
    return kModemCarrier | kModemDsr | kModemCts;
  }

  void Drain(int timeoutMs) override {
    if (fd_ < 0 || hungUp_) return;
    WaitOutputQueueEmpty(
        fd_, timeoutMs, [this] { return FarEndGone(); }, clock_);
  }

  void Suspend() override { suspended_ = true; }

  void Resume() override {
    if (suspended_ && fd_ >= 0) tcflush(fd_, TCIFLUSH);
    suspended_ = false;
  }

  void Restore() override {
    if (fd_ < 0) return;
    fault_.Forget();
    if (haveTermios_) {
      struct termios t = ClosingModes();
      tcsetattr(fd_, TCSANOW, &t);
    }
    if (haveModemLines_) ioctl(fd_, TIOCMSET, &savedLines_);
    ::close(fd_);
    fd_ = -1;
  }

  std::string Problem() const override { return problem_; }

 private:
  bool Refused() {
    problem_ = path_ + ": the line settings cannot be set (" + Lowered(std::strerror(errno)) + ")";
    return false;
  }

  ssize_t HungUp() {
    hungUp_ = true;
    return -1;
  }

  bool FarEndGone() const {
    struct pollfd p {
      fd_, 0, 0
    };
    return poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
  }

  int fd_ = -1;
  std::string path_;
  std::string problem_;
  // The found settings, but without HUPCL: the last close then leaves DTR up, so the modem
  // keeps the caller for the board.
  struct termios ClosingModes() const {
    struct termios t = saved_;
    t.c_cflag &= ~HUPCL;
    return t;
  }

  struct termios saved_ {};
  FaultRestore fault_;  // a crash puts the found settings back too
  Clock& clock_;
  bool haveTermios_ = false;
  int savedLines_ = 0;
  bool haveModemLines_ = false;
  bool hungUp_ = false;
  bool suspended_ = false;
};

}  // namespace

std::string DeviceLineProblem(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return OpenFailure(path, errno);
  if (S_ISDIR(st.st_mode)) return OpenFailure(path, EISDIR);
  if (S_ISREG(st.st_mode)) return "a plain file, not a terminal";
  if (S_ISFIFO(st.st_mode)) return "a pipe, not a terminal";
  if (!S_ISCHR(st.st_mode) || !IsTerminalDevice(st.st_rdev)) return "a device that is not a terminal";
  if (faccessat(AT_FDCWD, path.c_str(), R_OK | W_OK, AT_EACCESS) != 0) return OpenFailure(path, errno);
  return "";
}

std::unique_ptr<SerialDevice> TermiosDeviceFactory::Open(int port) {
  auto named = named_.find(port);
  std::string path = named != named_.end() ? named->second : settings_.LinePath(port);
  problem_.clear();
  // A port the board opened for the door to connect to.
  if (IsConnectLineName(path)) {
    std::string why;
    std::unique_ptr<SerialDevice> line = ConnectStreamDevice(path, why, 10000, *clock_);
    if (!line) problem_ = path + ": " + why;
    return line;
  }
  // Standard input/output or a descriptor the board left open.
  if (IsStreamLineName(path)) {
    if (std::string why = StreamLineProblem(path); !why.empty()) {
      problem_ = (path == "-" ? std::string("standard input/output") : path) + ": " + why;
      return nullptr;
    }
    return OpenStreamDevice(path, *clock_);
  }
  // O_NONBLOCK: a real UART's open would otherwise wait for carrier.
  int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    problem_ = path + ": " + OpenFailure(path, errno);
    return nullptr;
  }
  if (!isatty(fd)) {
    problem_ = path + ": " + NotATerminal(fd);
    ::close(fd);
    return nullptr;
  }
  return std::make_unique<TermiosDevice>(fd, path, *clock_);
}

bool TermiosDeviceFactory::StandardIoIsALine() const {
  for (int fd : {0, 1})
    if (isatty(fd) || IsSocketDescriptor(fd)) return true;
  for (int port = 1; port <= 8; ++port)
    if (settings_.LinePath(port) == "-") return true;
  return false;
}

}  // namespace platform
