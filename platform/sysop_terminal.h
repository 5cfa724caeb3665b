// The sysop's own terminal: shows the video buffer and gives the local keys.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/settings.h"
#include "platform/video_buffer.h"
#include "platform/waiter.h"

namespace platform {

// Two-character local key codes: NUL followed by the scan code.
namespace keys {
inline const std::string F3{'\0', char(61)};
inline const std::string F4{'\0', char(62)};
inline const std::string F5{'\0', char(63)};
inline const std::string F7{'\0', char(65)};
inline const std::string F8{'\0', char(66)};
inline const std::string F10{'\0', char(68)};
inline const std::string AltN{'\0', char(49)};
inline const std::string AltX{'\0', char(45)};
}  // namespace keys

class SysopTerminal {
 public:
  virtual ~SysopTerminal() = default;
  // Mirror the buffer on the terminal (a diff against what it shows).
  virtual void Present(const VideoBuffer& screen) = 0;
  // Next local key, "" when none waits; never blocks.
  virtual std::string LocalKey() = 0;
  // Descriptor to poll for keys, -1 when there is none.
  virtual int KeyFd() const = 0;
  virtual void Bell() = 0;
  // The sysop's shell on this terminal: leave the screen, run $SHELL (else the login shell,
  // else /bin/sh) in the foreground, come back with a full repaint. Returns its status, -1 if none ran
  // (always while the settings leave the shell off).
  virtual int RunShell() = 0;
  // False when headless: no terminal, nothing shown, no keys.
  virtual bool Attached() const = 0;
  // Whether anyone may be looking at the screen now (the sysop's own, or one attached from
  // elsewhere): while nobody is, the local mirror need not draw what scrolls away unseen.
  virtual bool Watched() const { return Attached(); }
  // What a wait must block on for this terminal (the key descriptor). A terminal with
  // connections of its own services them first, so none of its descriptors stays ready.
  virtual void WaitFds(std::vector<WaitFd>& fds) {
    if (int k = KeyFd(); k >= 0) fds.push_back({k, true, false});
  }
  // Keys already taken in from a connection of its own (an attached sysop's) that no
  // descriptor shows any more: a wait for keys must not sleep on them.
  virtual bool KeysQueued() const { return false; }
  // False only when LocalKey would surely answer "" now, as it learns that without a system
  // call: the checks between the lines of a display then make none. True when in doubt.
  virtual bool KeysMayWait() const { return true; }
  // The node the door serves, known once the drop file was read.
  virtual void SetNode(int /*node*/) {}
  // Why the screen cannot be watched from another terminal, once SetNode tried; "" when it can.
  virtual std::string AttachProblem() const { return ""; }
  // The door knows where its caller is: callerFd is the caller's line, -1 in local mode.
  // sysopsTerminal: the sysop said the door's terminal is theirs (the LOCAL option, or
  // SPLASH_SYSOP_SCREEN=on); without that word it may be a caller's and stays headless. A
  // terminal that waited for this opens the sysop's screen now, unless the controlling terminal
  // is the caller's line; a terminal made open (or headless) ignores it.
  virtual void CallerLineKnown(int /*callerFd*/, bool /*sysopsTerminal*/) {}
};

// ncursesw on the controlling terminal; headless when the settings ask for it, when there is
// none, the terminal type (TERM) is unusable, or the controlling terminal is the caller's line
// (callerFd, -1 if none; else any line the settings name).
std::unique_ptr<SysopTerminal> OpenSysopTerminal(const Settings& settings, int callerFd);
std::unique_ptr<SysopTerminal> HeadlessTerminal();
// Headless until CallerLineKnown, then OpenSysopTerminal(callerFd) if the sysop said the
// terminal is theirs: the door's own screen is never opened on a terminal before the door
// knows whether that terminal is its caller's, nor ever on the sysop's guess.
// The settings must outlive it.
std::unique_ptr<SysopTerminal> SysopTerminalOnceLineKnown(const Settings& settings);

}  // namespace platform
