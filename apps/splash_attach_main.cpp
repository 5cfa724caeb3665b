// splash-attach: the sysop's screen and keys of a running door, from any terminal.
// Usage: splash-attach [NODE | SOCKET]   (node 1 in SPLASH_ATTACH_DIR or the working folder)
// Ctrl-] detaches and leaves the door running.
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "platform/attach_protocol.h"
#include "platform/attach_terminal.h"
#include "platform/fault_restore.h"
#include "platform/settings.h"
#include "platform/signals.h"
#include "platform/sysop_terminal.h"
#include "text/cp437.h"

extern char** environ;

namespace {

namespace attach = platform::attach;

// Ctrl-]: no sysop key, and not a character a chat needs.
constexpr char kDetachKey = 0x1D;
constexpr int kAnswerMs = 5000;

struct Outcome {
  int status = 0;
  std::string message;
};

// A node number: digits that fit the int a door's node is (a longer name is a socket's path).
bool NodeNumber(const std::string& s, int& node) {
  if (s.empty() || s.size() > 10) return false;
  long long n = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + (c - '0');
  }
  if (n > std::numeric_limits<int>::max()) return false;
  node = static_cast<int>(n);
  return true;
}

int ConnectTo(const std::string& path, std::string& problem) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  if (path.size() >= sizeof addr.sun_path) {
    problem = path + ": name too long for a socket";
    return -1;
  }
  std::memcpy(addr.sun_path, path.data(), path.size());
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    problem = std::string("socket: ") + std::strerror(errno);
    return -1;
  }
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    int err = errno;
    ::close(fd);
    struct stat st {};
    if (lstat(path.c_str(), &st) == 0 && !S_ISSOCK(st.st_mode)) {
      problem = path + " is no door's socket (a door leaves such a name alone)";
    } else {
      problem = err == ENOENT || err == ECONNREFUSED ? "no door answers on " + path
                                                     : path + ": " + std::strerror(err);
    }
    return -1;
  }
  return fd;
}

// What the door says is CP437 text: shown as its glyphs, never as the terminal's controls.
std::string DoorText(const std::string& said) { return text::Cp437ToUtf8(said); }

// The last word on standard error: no control byte of any origin reaches the terminal.
std::string Printable(const std::string& message) {
  std::string out;
  for (char c : message) {
    auto b = static_cast<unsigned char>(c);
    out += b < 0x20 || b == 0x7F ? '?' : c;
  }
  return out;
}

bool SendAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// Reads what arrived; false when the door closed the connection.
bool Receive(int fd, attach::Decoder& decoder, std::vector<attach::Message>& out) {
  char buf[16384];
  ssize_t n = ::recv(fd, buf, sizeof buf, 0);
  if (n < 0 && errno == EINTR) return true;
  if (n <= 0) return false;
  decoder.Feed(std::string_view(buf, static_cast<size_t>(n)), out);
  return true;
}

// Before the screen is taken over: the door's first word is its screen or its refusal.
bool AwaitWelcome(int fd, attach::Decoder& decoder, std::vector<attach::Message>& pending, Outcome& out) {
  for (int waited = 0; pending.empty() && waited < kAnswerMs; waited += 100) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 100) <= 0) continue;
    if (!Receive(fd, decoder, pending)) {
      if (!pending.empty()) break;
      out = {1, "the door refused this connection (only the door's own user or root may attach)"};
      return false;
    }
  }
  if (pending.empty()) {
    out = {1, "the door did not answer"};
    return false;
  }
  if (pending.front().type == static_cast<uint8_t>(attach::Type::kRefused)) {
    out = {1, DoorText(pending.front().payload)};
    return false;
  }
  return true;
}

Outcome Run(const platform::Settings& settings, int fd, const std::string& path,
            std::vector<attach::Message> pending, attach::Decoder& decoder) {
  // The door asks for the shell only when its own SPLASH_SHELL is on: that decides, not ours.
  platform::Settings here = settings;
  here.shellOn = true;
  std::unique_ptr<platform::SysopTerminal> term = platform::OpenSysopTerminal(here, -1);
  if (!term->Attached()) return {1, "needs a terminal (a usable TERM and /dev/tty)"};
  platform::VideoBuffer screen;
  uint64_t shown = ~uint64_t{0};
  for (;;) {
    for (const auto& m : pending) {
      auto type = static_cast<attach::Type>(m.type);
      if (type == attach::Type::kFrame || type == attach::Type::kChanges) {
        attach::ApplyScreen(m, screen);
      } else if (type == attach::Type::kBell) {
        term->Bell();
      } else if (type == attach::Type::kRefused) {
        return {1, DoorText(m.payload)};
      } else if (type == attach::Type::kShell) {
        term->Present(screen);
        int status = term->RunShell();
        if (!SendAll(fd, attach::EncodeShellDone(status))) return {0, "the door has ended"};
      }
    }
    pending.clear();
    if (screen.generation != shown) {
      term->Present(screen);
      shown = screen.generation;
    }
    if (platform::HangupPending() || platform::TerminatePending()) return {0, "detached from " + path};

    // The terminal's own descriptors: its keys, and the timer of a frame it gathered to draw.
    std::vector<platform::WaitFd> own;
    term->WaitFds(own);
    std::vector<pollfd> p = {{fd, POLLIN, 0}, {platform::SignalFd(), POLLIN, 0}};
    for (const auto& w : own) p.push_back({w.fd, POLLIN, 0});
    int r = ::poll(p.data(), p.size(), 1000);
    if (r < 0 && errno != EINTR) return {1, std::string("poll: ") + std::strerror(errno)};
    if (p[1].revents & POLLIN) platform::DrainSignalFd();
    for (size_t i = 0; i < own.size(); ++i) {
      short ev = r < 0 ? platform::kReadyUnknown : p[i + 2].revents;
      if (own[i].ready) *own[i].ready = ev;
      // A terminal that went away (its window closed) reads as hang-up for ever: leave.
      if (own[i].fd == term->KeyFd() && r >= 0 && (ev & (POLLHUP | POLLERR | POLLNVAL)))
        return {0, "the terminal has gone; detached from " + path};
    }
    for (std::string key = term->LocalKey(); !key.empty(); key = term->LocalKey()) {
      if (key.size() == 1 && key[0] == kDetachKey) return {0, "detached from " + path + "; the door runs on"};
      std::string bytes = attach::EncodeKey(key);
      if (!bytes.empty() && !SendAll(fd, bytes)) return {0, "the door has ended"};
    }
    if ((p[0].revents & (POLLIN | POLLHUP | POLLERR)) && !Receive(fd, decoder, pending) && pending.empty()) {
      return {0, "the door has ended"};
    }
  }
}

constexpr const char kHelp[] =
    "Usage: splash-attach [NODE | SOCKET]\n"
    "Shows the sysop's screen of the running door serving NODE (default 1) in this terminal\n"
    "and takes the sysop's keys (F3, F4, F7, F8, F10 chat, F5 shell, Alt-N, Alt-X).\n"
    "Ctrl-] detaches and leaves the door running. The door's socket splash-node<NODE>.sock\n"
    "is in SPLASH_ATTACH_DIR, else the working folder; SOCKET names one directly.\n"
    "  --help     this text\n"
    "  --version  the version\n"
    "See splash-attach(1).\n";

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "--help") == 0)) {
    std::fputs(kHelp, stdout);
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::puts("splash-attach (Splashtank) " SPLASH_VERSION);
    return 0;
  }
  if (argc > 2) {
    std::fputs("usage: splash-attach [NODE | SOCKET]   (splash-attach --help tells more)\n", stderr);
    return 1;
  }
  // The one place splash-attach reads its environment (the folder, TERM, the shell).
  const platform::Settings settings = platform::SettingsFrom(environ);
  std::string arg = argc == 2 ? argv[1] : "1";
  int node = 0;
  std::string path = NodeNumber(arg, node) ? platform::AttachSocketPath(settings.AttachFolder(), node) : arg;

  platform::InstallSignalHandlers();
  // A crash gives the sysop's terminal back (its modes, out of full-screen mode) and ends with 1.
  platform::InstallFaultHandlers(1, "splash-attach");
  Outcome out;
  std::string problem;
  int fd = ConnectTo(path, problem);
  // Who listens is asked before a key goes there or anything it says is shown.
  if (fd >= 0 && !(problem = platform::ListenerProblem(fd, path, getuid())).empty()) {
    ::close(fd);
    fd = -1;
  }
  if (fd < 0) {
    out = {1, problem};
  } else {
    attach::Decoder decoder;
    std::vector<attach::Message> pending;
    if (AwaitWelcome(fd, decoder, pending, out)) out = Run(settings, fd, path, std::move(pending), decoder);
    ::close(fd);
  }
  // The terminal is back by now: the message lands on a sane screen.
  if (!out.message.empty()) std::fprintf(stderr, "splash-attach: %s\n", Printable(out.message).c_str());
  return out.status;
}
