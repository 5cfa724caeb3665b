// The door's local screen offered on a Unix domain socket, so the sysop can watch and break in
// from any terminal (splash-attach) even when the board started the door without one.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "platform/attach_protocol.h"
#include "platform/frame_timer.h"
#include "platform/sysop_terminal.h"

namespace platform {

// "<folder>/splash-node<N>.sock"; the folder is the settings' AttachFolder().
std::string AttachSocketPath(const std::string& folder, int node);

// Tests: runs between the socket's bind and the setting of its mode (nullptr: nothing).
void SetBeforeSocketModeHook(void (*hook)());

// Whether splash-attach, run as user `me`, may trust what listens on `fd`, connected to `path`:
// the listener runs as the socket file's owner, that owner is root or `me`, and in a folder
// that others can write only `me`'s own socket counts. "" when it may, else why not. Nothing
// may be sent to the listener or shown of what it sends before this says "".
std::string ListenerProblem(int fd, const std::string& path, uid_t me);

// Wraps the door's own terminal (headless or curses): both show the same cells, and keys come
// from the own terminal first, then from the attached sysop. One attached sysop at a time,
// only the door's own user or root.
class AttachTerminal : public SysopTerminal {
 public:
  // Bytes queued for a client beyond this mean it stalled: it is dropped.
  static constexpr size_t kMaxQueued = 64 * 1024;
  static constexpr size_t kMaxKeys = 256;

  // shellOn: the sysop's shell may run in the attached terminal (the settings' shellOn).
  AttachTerminal(std::unique_ptr<SysopTerminal> inner, std::string folder, bool shellOn = false);
  ~AttachTerminal() override;
  AttachTerminal(const AttachTerminal&) = delete;
  AttachTerminal& operator=(const AttachTerminal&) = delete;

  void Present(const VideoBuffer& screen) override;
  std::string LocalKey() override;
  int KeyFd() const override { return inner_->KeyFd(); }
  void Bell() override;
  // In the attached terminal when the key that asked for it came from there.
  int RunShell() override;
  bool Attached() const override { return inner_->Attached(); }
  bool Watched() const override { return inner_->Watched() || client_ >= 0; }
  void WaitFds(std::vector<WaitFd>& fds) override;
  bool KeysQueued() const override { return !keys_.empty() || inner_->KeysQueued(); }
  bool KeysMayWait() const override { return !keys_.empty() || inner_->KeysMayWait(); }
  // Opens the node's socket (once); a stale socket is replaced only when no door answers on it.
  void SetNode(int node) override;
  void CallerLineKnown(int callerFd, bool sysopsTerminal) override {
    inner_->CallerLineKnown(callerFd, sysopsTerminal);
  }

  const std::string& SocketPath() const { return path_; }  // "" while none is open
  const std::string& Problem() const { return problem_; }  // why no socket could be opened
  std::string AttachProblem() const override { return problem_; }
  bool ClientAttached() const { return client_ >= 0; }
  // Removes the socket file if it is still the one this door made.
  void RemoveSocket();

 private:
  void Service();
  void SendChanges();
  void AcceptWaiting();
  void ReadClient();
  void Handle(const attach::Message& m);
  void Queue(const std::string& bytes);
  void Flush();
  void DropClient();
  int RemoteShell();

  std::unique_ptr<SysopTerminal> inner_;
  std::string folder_;
  bool shellOn_ = false;
  std::string path_;
  std::string problem_;
  int node_ = -1;
  int listen_ = -1;
  dev_t sockDev_ = 0;
  ino_t sockIno_ = 0;

  int client_ = -1;
  // What the last wait learnt of the two sockets: each is looked at only when it can be ready.
  short listenReady_ = kReadyUnknown;
  short clientReady_ = kReadyUnknown;
  std::string out_;
  attach::Decoder decoder_;
  std::deque<std::string> keys_;
  bool lastKeyFromClient_ = false;
  bool inShell_ = false;
  bool shellDone_ = false;
  int shellStatus_ = 0;

  VideoBuffer last_;       // what the door last presented
  VideoBuffer clientHas_;  // what the client was sent
  // The client is sent changes at most every kFrameMs while the door is busy, as the door's
  // own screen is drawn; a timer wakes the wait for the last of them.
  static constexpr int64_t kFrameMs = 40;
  bool clientBehind_ = false;
  int64_t sentAtMs_ = 0;
  FrameTimer timer_;
};

// The door's terminal, attachable on a socket in the settings' AttachFolder().
std::unique_ptr<SysopTerminal> OpenAttachableTerminal(std::unique_ptr<SysopTerminal> inner,
                                                      const Settings& settings);

}  // namespace platform
