#include "platform/stream_device.h"

#include <fcntl.h>
#include <netdb.h>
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
// as it is. Neither is closed: the board owns them and may still need them after the door,
// except a connection the door made itself (owned), which it closes at its end.
class StreamDevice : public SerialDevice {
 public:
  enum class Telnet { kOnSockets, kOff, kOn };
  StreamDevice(int in, int out, Clock& clock, bool owned = false, Telnet telnet = Telnet::kOnSockets)
      : in_(in), out_(out), owned_(owned), clock_(clock) {
    struct stat st {};
    socket_ = fstat(in_, &st) == 0 && S_ISSOCK(st.st_mode);
    telnet_ = telnet == Telnet::kOn || (telnet == Telnet::kOnSockets && socket_);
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
  // A board's telnet socket: the caller's client speaks telnet on it. A port the door connected
  // to carries the caller's bytes as the board passes them, telnet only when asked.
  bool IsSocket() const override { return telnet_; }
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
    // The board learns the door has ended from the connection's end.
    if (owned_) ::close(in_);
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
  bool owned_ = false;
  bool socket_ = false, telnet_ = false, tty_ = false, haveTermios_ = false;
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

bool IsConnectLineName(std::string_view name) {
  return name.starts_with("tcp:") || name.starts_with("telnet:");
}

bool ParseConnectLine(std::string_view name, ConnectTarget& target) {
  if (!IsConnectLineName(name)) return false;
  target.telnet = name.starts_with("telnet:");
  std::string_view rest = name.substr(target.telnet ? 7 : 4);
  std::string_view host, port;
  if (rest.starts_with("[")) {
    size_t close = rest.find(']');
    if (close == std::string_view::npos || rest.substr(close + 1, 1) != ":") return false;
    host = rest.substr(1, close - 1);
    port = rest.substr(close + 2);
  } else {
    size_t colon = rest.rfind(':');
    if (colon == std::string_view::npos) return false;
    host = rest.substr(0, colon);
    port = rest.substr(colon + 1);
    // An IPv6 address needs its brackets: which colon ends it cannot be told otherwise.
    if (host.find(':') != std::string_view::npos) return false;
  }
  int number = 0;
  auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), number);
  if (host.empty() || port.empty() || ec != std::errc{} || end != port.data() + port.size() || number < 1 ||
      number > 65535 || port.front() == '+')
    return false;
  target.host = std::string(host);
  target.port = std::to_string(number);
  return true;
}

namespace {

// One address, a non-blocking connect bounded in time; the descriptor, or -1 and why.
int ConnectOne(const struct addrinfo& a, int timeoutMs, std::string& why) {
  int fd = ::socket(a.ai_family, a.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a.ai_protocol);
  if (fd < 0) {
    why = std::strerror(errno);
    return -1;
  }
  if (::connect(fd, a.ai_addr, a.ai_addrlen) == 0) return fd;
  if (errno == EINPROGRESS) {
    struct pollfd p {
      fd, POLLOUT, 0
    };
    int r;
    do r = poll(&p, 1, timeoutMs);
    while (r < 0 && errno == EINTR);
    int err = 0;
    socklen_t len = sizeof err;
    if (r > 0 && getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) == 0 && err == 0) return fd;
    why = r == 0 ? "no answer within " + std::to_string(timeoutMs / 1000) + " s"
                 : std::strerror(err ? err : errno);
  } else {
    why = std::strerror(errno);
  }
  ::close(fd);
  return -1;
}

}  // namespace

std::unique_ptr<SerialDevice> ConnectStreamDevice(std::string_view name, std::string& problem, int timeoutMs,
                                                  Clock& clock) {
  ConnectTarget target;
  if (!ParseConnectLine(name, target)) {
    problem = "\"" + std::string(name) + "\" is not tcp:HOST:PORT (an IPv6 address in brackets)";
    return nullptr;
  }
  struct addrinfo hints {};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV;
  struct addrinfo* found = nullptr;
  if (int rc = getaddrinfo(target.host.c_str(), target.port.c_str(), &hints, &found); rc != 0) {
    problem = "cannot find " + target.host + ": " + gai_strerror(rc);
    return nullptr;
  }
  std::string why = "no address";
  int fd = -1;
  for (const struct addrinfo* a = found; a != nullptr && fd < 0; a = a->ai_next)
    fd = ConnectOne(*a, timeoutMs, why);
  freeaddrinfo(found);
  if (fd < 0) {
    problem = "cannot connect to " + target.host + " port " + target.port + ": " + why;
    return nullptr;
  }
  return std::make_unique<StreamDevice>(
      fd, fd, clock, true, target.telnet ? StreamDevice::Telnet::kOn : StreamDevice::Telnet::kOff);
}

bool SayOnLine(std::string_view name, std::string_view text, Clock& clock) {
  std::unique_ptr<SerialDevice> line;
  if (IsConnectLineName(name)) {
    std::string why;
    line = ConnectStreamDevice(name, why, 2000, clock);
  } else if (IsStreamLineName(name)) {
    line = OpenStreamDevice(name, clock);
  }
  if (!line) return false;
  const auto* p = reinterpret_cast<const uint8_t*>(text.data());
  size_t left = text.size();
  // A line that takes nothing keeps the door at most a second.
  for (int tries = 0; left > 0 && tries < 50; ++tries) {
    ssize_t put = line->Write(p, left);
    if (put < 0) return false;
    p += put;
    left -= static_cast<size_t>(put);
    if (left > 0) poll(nullptr, 0, 20);
  }
  line->Drain(500);
  return left == 0;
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
