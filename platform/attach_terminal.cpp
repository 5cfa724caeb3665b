#include "platform/attach_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/clock.h"
#include "platform/signals.h"

namespace platform {

namespace {

constexpr size_t kReadChunk = 4096;

// The terminal whose socket must go when the program leaves through exit().
AttachTerminal* gLiveAttach = nullptr;
void (*gBeforeSocketMode)() = nullptr;

void RemoveSocketAtExit() {
  if (gLiveAttach != nullptr) gLiveAttach->RemoveSocket();
}

// The machine's clock: the frame timer is a real timer.
int64_t NowMs() { return TheSystemClock().MonotonicMs(); }

bool FillAddress(const std::string& path, sockaddr_un& addr) {
  std::memset(&addr, 0, sizeof addr);
  addr.sun_family = AF_UNIX;
  if (path.size() >= sizeof addr.sun_path) return false;
  std::memcpy(addr.sun_path, path.data(), path.size());
  return true;
}

// True when a process listens on the socket file (or we cannot tell: then it is not ours to take).
bool SomeoneAnswers(const std::string& path) {
  sockaddr_un addr;
  if (!FillAddress(path, addr)) return true;
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return true;
  int r = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  int err = errno;
  ::close(fd);
  if (r == 0) return true;
  return !(err == ECONNREFUSED || err == ENOENT);
}

// The channel opens a shell: only the door's own user and root may use it.
bool PeerMayAttach(int fd) {
  ucred cred{};
  socklen_t len = sizeof cred;
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || len != sizeof cred) return false;
  return cred.uid == geteuid() || cred.uid == 0;
}

// Best effort, never blocking: a refused client gets its reason if its buffer has room.
void SendAndClose(int fd, const std::string& bytes) {
  if (!bytes.empty()) (void)::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
  ::close(fd);
}

// "nobody (65534)", or the number alone for a user the machine does not name.
std::string UserText(uid_t uid) {
  std::string number = std::to_string(uid);
  const struct passwd* pw = getpwuid(uid);
  return pw != nullptr && pw->pw_name != nullptr ? std::string(pw->pw_name) + " (" + number + ")"
                                                 : "user " + number;
}

// The folder holding the file path names once links are followed ("." for a bare name).
std::string FolderOf(const std::string& path) {
  std::string where = path;
  if (char* real = realpath(path.c_str(), nullptr)) {
    where = real;
    std::free(real);
  }
  size_t slash = where.find_last_of('/');
  if (slash == std::string::npos) return ".";
  while (slash > 0 && where[slash - 1] == '/') --slash;
  return slash == 0 ? "/" : where.substr(0, slash);
}

// Someone besides root and `me` can add names to the folder: its owner, or its group or others.
bool OthersCanWrite(const struct stat& folder, uid_t me) {
  return (folder.st_mode & (S_IWGRP | S_IWOTH)) != 0 || (folder.st_uid != 0 && folder.st_uid != me);
}

}  // namespace

void SetBeforeSocketModeHook(void (*hook)()) { gBeforeSocketMode = hook; }

std::string ListenerProblem(int fd, const std::string& path, uid_t me) {
  ucred cred{};
  socklen_t len = sizeof cred;
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || len != sizeof cred)
    return path + ": cannot tell who listens on it (" + std::strerror(errno) + ")";
  const std::string untrusted = "; not trusted, nothing was sent to it";
  if (cred.uid != 0 && cred.uid != me) {
    return path + ": the program listening there runs as " + UserText(cred.uid) + ", neither you nor root" +
           untrusted;
  }
  // The file connect() reached: links followed, as it followed them.
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return path + ": " + std::strerror(errno) + untrusted;
  if (st.st_uid != cred.uid) {
    return path + ": the socket file belongs to " + UserText(st.st_uid) +
           " but the program listening runs as " + UserText(cred.uid) +
           ", so it is not that door's own socket" + untrusted;
  }
  std::string folder = FolderOf(path);
  struct stat fs {};
  if (stat(folder.c_str(), &fs) != 0) return folder + ": " + std::strerror(errno) + untrusted;
  if (OthersCanWrite(fs, me) && st.st_uid != me) {
    return folder +
           " can be written by others than you and root, so only a socket of your own is trusted "
           "there; " +
           path + " belongs to " + UserText(st.st_uid) + untrusted;
  }
  return "";
}

std::string AttachSocketPath(const std::string& folder, int node) {
  std::string f = folder.empty() ? "." : folder;
  if (f.size() > 1 && f.back() == '/') f.pop_back();
  return f + "/splash-node" + std::to_string(node) + ".sock";
}

AttachTerminal::AttachTerminal(std::unique_ptr<SysopTerminal> inner, std::string folder, bool shellOn)
    : inner_(std::move(inner)), folder_(std::move(folder)), shellOn_(shellOn) {
  static bool atExitSet = false;
  if (!atExitSet) {
    std::atexit(RemoveSocketAtExit);
    atExitSet = true;
  }
}

AttachTerminal::~AttachTerminal() {
  DropClient();
  RemoveSocket();
}

void AttachTerminal::RemoveSocket() {
  if (gLiveAttach == this) gLiveAttach = nullptr;
  if (listen_ >= 0) ::close(listen_);
  listen_ = -1;
  if (path_.empty()) return;
  // Only the file this door made: a successor's socket of the same name stays.
  struct stat st {};
  if (lstat(path_.c_str(), &st) == 0 && S_ISSOCK(st.st_mode) && st.st_dev == sockDev_ &&
      st.st_ino == sockIno_) {
    ::unlink(path_.c_str());
  }
  path_.clear();
}

void AttachTerminal::SetNode(int node) {
  if (listen_ >= 0 || node_ >= 0) return;
  node_ = node;
  // Any number a drop file gives (boards with many nodes go past 65535); a negative one names none.
  if (node < 0) {
    problem_ = "no attach socket for node " + std::to_string(node);
    return;
  }
  std::string path = AttachSocketPath(folder_, node);
  if (path.front() != '/') {
    // Absolute, so the removal at exit finds it whatever the working folder is by then.
    char cwd[4096];
    if (getcwd(cwd, sizeof cwd) == nullptr) {
      problem_ = std::string("cannot find the working folder: ") + std::strerror(errno);
      return;
    }
    path = std::string(cwd) + "/" + (path.starts_with("./") ? path.substr(2) : path);
  }
  sockaddr_un addr;
  if (!FillAddress(path, addr)) {
    problem_ = path + ": name too long for a socket";
    return;
  }
  struct stat st {};
  if (lstat(path.c_str(), &st) == 0) {
    if (!S_ISSOCK(st.st_mode)) {
      problem_ = path + ": exists and is not a socket; left alone";
      return;
    }
    // Never another user's file, stale or not: taking its name would hide who planted it, and
    // splash-attach refuses whatever listens there anyway.
    if (st.st_uid != geteuid()) {
      problem_ = path + ": taken by a socket of " + UserText(st.st_uid) +
                 ", not this door's user; left alone (remove it if no door of yours made it)";
      return;
    }
    if (SomeoneAnswers(path)) {
      problem_ = path + ": another door answers on it";
      return;
    }
    // Stale: its door is gone. Removed only if it is still the file looked at.
    struct stat again {};
    if (lstat(path.c_str(), &again) == 0) {
      if (again.st_dev != st.st_dev || again.st_ino != st.st_ino || again.st_uid != geteuid()) {
        problem_ = path + ": changed while the door looked at it; left alone";
        return;
      }
      ::unlink(path.c_str());
    }
  }
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    problem_ = std::string("socket: ") + std::strerror(errno);
    return;
  }
  // Owner-only from the moment the name exists.
  mode_t old = umask(0177);
  int r = ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  int err = errno;
  umask(old);
  if (r != 0 || ::listen(fd, 4) != 0 || lstat(path.c_str(), &st) != 0) {
    if (r != 0) errno = err;
    problem_ = path + ": " + std::strerror(errno);
    ::close(fd);
    if (r == 0) ::unlink(path.c_str());
    return;
  }
  if (gBeforeSocketMode) gBeforeSocketMode();
  // By the name, never through a link: in a folder others can write, the socket may have been
  // swapped for a link to some file of root's by now. The umask made it 0600 already; this is
  // for a folder whose default ACL overrides the umask.
  (void)!::fchmodat(AT_FDCWD, path.c_str(), 0600, AT_SYMLINK_NOFOLLOW);
  listen_ = fd;
  path_ = path;
  sockDev_ = st.st_dev;
  sockIno_ = st.st_ino;
  gLiveAttach = this;
}

void AttachTerminal::Present(const VideoBuffer& screen) {
  inner_->Present(screen);
  last_ = screen;
  if (client_ < 0 || inShell_) return;
  clientBehind_ = true;
  if (NowMs() - sentAtMs_ >= kFrameMs) SendChanges();
}

void AttachTerminal::SendChanges() {
  clientBehind_ = false;
  sentAtMs_ = NowMs();
  timer_.Clear();
  if (client_ < 0 || inShell_) return;
  if (!last_.SameCells(clientHas_) || last_.cursorRow != clientHas_.cursorRow ||
      last_.cursorCol != clientHas_.cursorCol || last_.cursorVisible != clientHas_.cursorVisible) {
    Queue(attach::EncodeChanges(clientHas_, last_));
    clientHas_ = last_;
  }
  Flush();
}

// Keys from the attached sysop are taken in by the wait passes (WaitFds); asking the sockets
// here would cost system calls on every look at the keyboard.
std::string AttachTerminal::LocalKey() {
  std::string key = inner_->LocalKey();
  if (!key.empty()) {
    lastKeyFromClient_ = false;
    return key;
  }
  if (keys_.empty()) return "";
  key = std::move(keys_.front());
  keys_.pop_front();
  lastKeyFromClient_ = true;
  return key;
}

void AttachTerminal::Bell() {
  inner_->Bell();
  if (client_ >= 0 && !inShell_) {
    Queue(attach::Encode(attach::Type::kBell, ""));
    Flush();
  }
}

void AttachTerminal::WaitFds(std::vector<WaitFd>& fds) {
  Service();
  // (A millisecond early counts: the timer fires on the dot, the clock reads truncated.)
  if (clientBehind_ && NowMs() - sentAtMs_ >= kFrameMs - 1) SendChanges();
  inner_->WaitFds(fds);
  if (listen_ >= 0) fds.push_back({listen_, true, false, &listenReady_});
  if (client_ >= 0) fds.push_back({client_, true, !out_.empty(), &clientReady_});
  if (client_ >= 0 && clientBehind_ && timer_.Arm(sentAtMs_ + kFrameMs - NowMs()))
    fds.push_back({timer_.Fd(), true, false});
}

void AttachTerminal::Service() {
  // A client's hang-up first, so the sysop who detached and attached again is not turned away.
  if (MayRead(clientReady_)) ReadClient();
  if (MayRead(listenReady_)) AcceptWaiting();
  Flush();
}

void AttachTerminal::AcceptWaiting() {
  if (listen_ < 0) return;
  // Bounded: a crowd at the door cannot keep the caller waiting.
  for (int i = 0; i < 8; ++i) {
    int fd = ::accept4(listen_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
      if (listenReady_ != kReadyUnknown) listenReady_ = 0;  // nobody else waits until a wait says so
      return;
    }
    if (!PeerMayAttach(fd)) {
      SendAndClose(fd, "");
      continue;
    }
    if (client_ >= 0) {
      SendAndClose(fd, attach::Encode(attach::Type::kRefused, "Another sysop is already attached to node " +
                                                                  std::to_string(node_) + "."));
      continue;
    }
    client_ = fd;
    clientReady_ = kReadyUnknown;
    decoder_ = attach::Decoder{};
    out_.clear();
    keys_.clear();
    clientHas_ = last_;
    Queue(attach::EncodeFrame(last_));
  }
}

void AttachTerminal::ReadClient() {
  if (client_ < 0) return;
  char buf[kReadChunk];
  ssize_t n = ::recv(client_, buf, sizeof buf, MSG_DONTWAIT);
  if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
    DropClient();
    return;
  }
  if (n < 0) {
    if (clientReady_ != kReadyUnknown) clientReady_ = 0;
    return;
  }
  if (static_cast<size_t>(n) < sizeof buf && clientReady_ != kReadyUnknown) clientReady_ = 0;
  std::vector<attach::Message> messages;
  decoder_.Feed(std::string_view(buf, static_cast<size_t>(n)), messages);
  for (const auto& m : messages) Handle(m);
}

void AttachTerminal::Handle(const attach::Message& m) {
  if (m.type == static_cast<uint8_t>(attach::Type::kShellDone)) {
    if (inShell_) {
      shellDone_ = true;
      shellStatus_ = attach::ShellDoneStatus(m);
    }
    return;
  }
  // Keys typed for the shell are not the door's; anything else is no key at all.
  if (inShell_) return;
  if (auto key = attach::DecodeKey(m); key && keys_.size() < kMaxKeys) keys_.push_back(std::move(*key));
}

void AttachTerminal::Queue(const std::string& bytes) {
  if (client_ < 0) return;
  if (out_.size() + bytes.size() > kMaxQueued) {
    DropClient();  // it stopped reading; the door and the caller go on without it
    return;
  }
  out_ += bytes;
}

void AttachTerminal::Flush() {
  while (client_ >= 0 && !out_.empty()) {
    ssize_t n = ::send(client_, out_.data(), out_.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      out_.erase(0, static_cast<size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      return;
    } else {
      DropClient();
    }
  }
}

void AttachTerminal::DropClient() {
  if (client_ >= 0) ::close(client_);
  client_ = -1;
  clientReady_ = kReadyUnknown;
  out_.clear();
  keys_.clear();
  lastKeyFromClient_ = false;
}

int AttachTerminal::RunShell() {
  if (lastKeyFromClient_ && client_ >= 0) return RemoteShell();
  int status = inner_->RunShell();
  // What the attached sysop typed while the door sat in the local shell is not for the door.
  inShell_ = true;
  for (int i = 0; i < 16 && client_ >= 0; ++i) {
    pollfd p{client_, POLLIN, 0};
    if (::poll(&p, 1, 0) <= 0) break;
    ReadClient();
  }
  inShell_ = false;
  keys_.clear();
  return status;
}

// The shell runs in the attached terminal; the door waits as it waits for a local shell, but
// also ends the wait when the client goes away or a signal asks the door to end.
int AttachTerminal::RemoteShell() {
  if (!shellOn_) return -1;
  Queue(attach::Encode(attach::Type::kShell, ""));
  inShell_ = true;
  shellDone_ = false;
  shellStatus_ = 0;
  while (client_ >= 0 && !shellDone_ && !HangupPending() && !TerminatePending()) {
    Flush();
    if (client_ < 0) break;
    pollfd p[2] = {{client_, static_cast<short>(POLLIN | (out_.empty() ? 0 : POLLOUT)), 0},
                   {SignalFd(), POLLIN, 0}};
    int r = ::poll(p, p[1].fd >= 0 ? 2 : 1, 1000);
    if (r < 0 && errno != EINTR) break;
    if (p[1].fd >= 0 && (p[1].revents & POLLIN)) DrainSignalFd();
    if (p[0].revents & (POLLIN | POLLHUP | POLLERR)) ReadClient();
  }
  inShell_ = false;
  lastKeyFromClient_ = false;
  // The client repaints from its own cells; anything that changed meanwhile follows as changes.
  return shellDone_ ? shellStatus_ : 0;
}

std::unique_ptr<SysopTerminal> OpenAttachableTerminal(std::unique_ptr<SysopTerminal> inner,
                                                      const Settings& settings) {
  return std::make_unique<AttachTerminal>(std::move(inner), settings.AttachFolder(), settings.shellOn);
}

}  // namespace platform
