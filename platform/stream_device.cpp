#include "platform/stream_device.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>

#include "platform/fault_restore.h"
#include "platform/output_queue.h"

namespace platform {
namespace {

// Reads from one descriptor and writes to another (standard input and output), or both on
// one. A terminal is put into raw mode here and given back as it was found; a socket is used
// as it is. Neither is closed: the board owns them and may still need them after the door.
class StreamDevice : public SerialDevice {
 public:
  StreamDevice(int in, int out, Clock& clock) : in_(in), out_(out), clock_(clock) {
    struct stat st {};
    socket_ = fstat(in_, &st) == 0 && S_ISSOCK(st.st_mode);
    // The door gathers its output itself; Nagle's wait for an acknowledgement would hold back
    // the last piece of every screen and every echo (fails harmlessly on a non-TCP socket).
    int one = 1;
    if (socket_) (void)setsockopt(in_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    tty_ = isatty(in_) != 0;
    if (tty_) haveTermios_ = tcgetattr(in_, &saved_) == 0;
    inFlags_ = fcntl(in_, F_GETFL);
    outFlags_ = fcntl(out_, F_GETFL);
    // A crash gives the board's line back as found; both ends are the caller's line.
    fault_.Keep(in_, haveTermios_ ? &saved_ : nullptr, true, {}, inFlags_);
    if (out_ != in_) faultOut_.Keep(out_, nullptr, true, {}, outFlags_);
    // Waits block in poll(); a read or write must never block on its own.
    if (inFlags_ >= 0) fcntl(in_, F_SETFL, inFlags_ | O_NONBLOCK);
    if (outFlags_ >= 0 && out_ != in_) fcntl(out_, F_SETFL, outFlags_ | O_NONBLOCK);
  }
  ~StreamDevice() override { Restore(); }

  int Fd() const override { return restored_ ? -1 : in_; }
  // No modem lines are asked here: the stream's end is all there is to know of the carrier.
  bool HangUpWakes() const override { return Fd() >= 0; }
  bool IsSocket() const override { return socket_; }
  bool TakesLargeWrites() const override { return true; }

  bool Configure(const LineFormat&) override {
    if (restored_) return false;
    if (!tty_) return true;
    // The board may hand over its pty in cooked mode: echo and line editing would answer
    // the caller before the door sees a key. The speed stays the board's.
    struct termios t {};
    if (tcgetattr(in_, &t) != 0) return Refused();
    speed_t is = cfgetispeed(&t), os = cfgetospeed(&t);
    cfmakeraw(&t);
    cfsetispeed(&t, is);
    cfsetospeed(&t, os);
    // CLOCAL stays as the board left it: on a modem line its absence is what makes the
    // kernel send SIGHUP when the carrier drops.
    t.c_cflag |= CREAD;
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    return tcsetattr(in_, TCSANOW, &t) == 0 || Refused();
  }

  std::string Problem() const override { return problem_; }

  ssize_t Read(uint8_t* buf, size_t n) override {
    if (restored_ || hungUp_) return -1;
    if (suspended_ || n == 0) return 0;
    ssize_t got = ::read(in_, buf, n);
    if (got > 0) return got;
    if (got == 0) return HungUp();  // end of file: the caller or the board closed the line
    if (errno == EINTR) return 0;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return FarEndGone() ? HungUp() : 0;
    return HungUp();  // EIO from a pty whose master closed, ECONNRESET, ...
  }

  ssize_t Write(const uint8_t* buf, size_t n) override {
    if (restored_ || hungUp_) return -1;
    if (n == 0) return 0;
    ssize_t put = ::write(out_, buf, n);
    if (put >= 0) return put;
    if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) return FarEndGone() ? HungUp() : 0;
    return HungUp();
  }

  uint8_t ModemStatus() override {
    if (restored_ || hungUp_ || FarEndGone()) {
      hungUp_ = true;
      return 0;
    }
    return kModemCarrier | kModemDsr | kModemCts;
  }

  void Drain(int timeoutMs) override {
    if (restored_ || hungUp_) return;
    WaitOutputQueueEmpty(
        out_, timeoutMs, [this] { return FarEndGone(); }, clock_);
  }

  void Suspend() override { suspended_ = true; }
  void Resume() override {
    if (suspended_ && tty_ && !restored_) tcflush(in_, TCIFLUSH);
    suspended_ = false;
  }

  void Restore() override {
    if (restored_) return;
    restored_ = true;
    fault_.Forget();
    faultOut_.Forget();
    if (haveTermios_) tcsetattr(in_, TCSANOW, &saved_);
    if (outFlags_ >= 0 && out_ != in_) fcntl(out_, F_SETFL, outFlags_);
    if (inFlags_ >= 0) fcntl(in_, F_SETFL, inFlags_);
  }

 private:
  bool Refused() {
    problem_ =
        "descriptor " + std::to_string(in_) + ": raw mode cannot be set (" + std::strerror(errno) + ")";
    return false;
  }

  ssize_t HungUp() {
    hungUp_ = true;
    return -1;
  }

  bool FarEndGone() const {
    struct pollfd p[2] = {{in_, 0, 0}, {out_, 0, 0}};
    int n = out_ == in_ ? 1 : 2;
    if (poll(p, n, 0) <= 0) return false;
    for (int i = 0; i < n; ++i)
      if (p[i].revents & (POLLHUP | POLLERR | POLLNVAL)) return true;
    return false;
  }

  int in_, out_;
  bool socket_ = false, tty_ = false, haveTermios_ = false;
  struct termios saved_ {};
  FaultRestore fault_, faultOut_;
  Clock& clock_;
  int inFlags_ = -1, outFlags_ = -1;
  bool hungUp_ = false, suspended_ = false, restored_ = false;
  std::string problem_;
};

}  // namespace

bool IsStreamLineName(std::string_view name) { return name == "-" || name.starts_with("fd:"); }

int StreamLineFd(std::string_view name) {
  if (name == "-") return 0;
  if (!name.starts_with("fd:")) return -1;
  std::string_view digits = name.substr(3);
  int fd = -1;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), fd);
  if (ec != std::errc{} || end != digits.data() + digits.size() || digits.empty() || fd < 0) return -1;
  return fd;
}

std::string StreamLineProblem(std::string_view name) {
  int fd = StreamLineFd(name);
  if (fd < 0) return "\"" + std::string(name) + "\" names no descriptor";
  // A terminal or a socket carries a caller; a pipe only on standard input/output, where a
  // board may have wrapped the line itself.
  bool pipeAllowed = name == "-";
  auto check = [pipeAllowed](int d) -> std::string {
    std::string which = "descriptor " + std::to_string(d);
    if (fcntl(d, F_GETFD) < 0) return which + " is not open";
    struct stat st {};
    if (fstat(d, &st) != 0) return which + " cannot be examined";
    if (S_ISSOCK(st.st_mode) || isatty(d) || (pipeAllowed && S_ISFIFO(st.st_mode))) return "";
    return which + " is neither a socket nor a terminal";
  };
  std::string problem = check(fd);
  if (problem.empty() && name == "-") problem = check(1);
  return problem;
}

bool IsSocketDescriptor(int fd) {
  struct stat st {};
  return fd >= 0 && fstat(fd, &st) == 0 && S_ISSOCK(st.st_mode);
}

std::unique_ptr<SerialDevice> OpenStreamDevice(std::string_view name, Clock& clock) {
  if (!StreamLineProblem(name).empty()) return nullptr;
  int fd = StreamLineFd(name);
  if (name == "-") return std::make_unique<StreamDevice>(0, 1, clock);
  // The sysop's shell must not reach the caller's line.
  int flags = fcntl(fd, F_GETFD);
  if (flags >= 0) fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
  return std::make_unique<StreamDevice>(fd, fd, clock);
}

bool TerminalDevice(int fd, dev_t& device) {
  unsigned int real = 0;
  if (ioctl(fd, TIOCGDEV, &real) == 0) {
    device = static_cast<dev_t>(real);
    return true;
  }
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode)) return false;
  device = st.st_rdev;
  return true;
}

bool IsControllingTerminal(int fd) {
  if (!isatty(fd)) return false;
  int tty = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (tty < 0) return false;
  dev_t a = 0, b = 0;
  bool same = TerminalDevice(tty, a) && TerminalDevice(fd, b) && a == b;
  ::close(tty);
  return same;
}

}  // namespace platform
