// SPLASH: the door game. Builds the machine services, runs the game, reports how it ended.
#include <cstdio>
#include <memory>
#include <string>

#include "door/door.h"
#include "door/program_end.h"
#include "game/game.h"
#include "platform/signals.h"

int main(int argc, char** argv) {
  std::string commandLine;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) commandLine += ' ';
    commandLine += argv[i];
  }
  platform::InstallSignalHandlers();
  platform::SystemClock clock;
  platform::TermiosDeviceFactory serialFactory;
  platform::PollWaiter waiter;
  platform::SystemRandom random;
  door::ProgramEnd end;
  {
    // The caller's line may be the controlling terminal; the terminal layer checks that.
    std::unique_ptr<platform::SysopTerminal> terminal = platform::OpenSysopTerminal(-1);
    platform::Platform pf{clock, *terminal, serialFactory, waiter, random};
    door::Door d(pf);
    try {
      game::RunGame(d, commandLine);
    } catch (const door::ProgramEnd& e) {
      end = e;
    }
    // Door (serial lines) and terminal are restored by their destructors here.
  }
  if (!end.message.empty()) std::fprintf(stderr, "%s\n", end.message.c_str());
  return end.status;
}
