// SPLASH: the door game. Builds the machine services, runs the game, reports how it ended.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>

#include "frame/door.h"
#include "frame/exit_status.h"
#include "game/game.h"
#include "platform/attach_terminal.h"
#include "platform/signals.h"
#include "serial/caller_line.h"

int main(int argc, char** argv) {
  std::string commandLine;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) commandLine += ' ';
    commandLine += argv[i];
  }
  platform::InstallSignalHandlers();
  platform::SystemClock clock;
  platform::TermiosDeviceFactory devices;
  // Telnet on sockets, and the caller's character set (SPLASH_CHARSET=utf8 for UTF-8 terminals).
  serial::CallerLineFactory serialFactory(devices, serial::CharsetSetting(std::getenv("SPLASH_CHARSET")));
  platform::PollWaiter waiter;
  platform::SystemRandom random;
  frame::ProgramEnd end;
  {
    // The caller's line may be the controlling terminal; the terminal layer checks that.
    // Either way the sysop may also attach to the screen from another terminal (splash-attach).
    std::unique_ptr<platform::SysopTerminal> terminal =
        platform::OpenAttachableTerminal(platform::OpenSysopTerminal(-1));
    platform::Platform pf{clock, *terminal, serialFactory, waiter, random};
    frame::Door d(pf);
    try {
      game::RunGame(d, commandLine);
    } catch (const frame::ProgramEnd& e) {
      end = e;
    } catch (const std::exception& e) {
      // Not an ending of the door's own: still unwind, so line and terminal come back.
      end = {frame::kExitFault, std::string("splash: unexpected failure: ") + e.what()};
    }
    // Door (serial lines) first, then the terminal, are restored by their destructors here,
    // so the message below lands on a sane terminal.
  }
  if (!end.message.empty()) {
    std::fwrite(end.message.data(), 1, end.message.size(), stderr);
    std::fputc('\n', stderr);
  }
  return end.status;
}
