// SPLASH: the door game. Builds the machine services, runs the game, reports how it ended.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "frame/door.h"
#include "frame/exit_status.h"
#include "game/game.h"
#include "game/node_check.h"
#include "platform/attach_terminal.h"
#include "platform/event_log.h"
#include "platform/fault_restore.h"
#include "platform/settings.h"
#include "platform/signals.h"
#include "platform/stream_device.h"
#include "serial/caller_line.h"

extern char** environ;

namespace {

constexpr const char kHelp[] =
    "Usage: splash CONFIG-FILE [OPTION]...\n"
    "       splash --check CONFIG-FILE [OPTION]...\n"
    "SPLASH, the Splashtank door game. A board runs it for a caller with the name of a door\n"
    "configuration file (four lines: drop file, board name, sysop's first and last name).\n"
    "Options, in any case, anywhere after the configuration file:\n"
    "  DROPFILE=PATH    the drop file in place of line 1 (the path kept as typed)\n"
    "  LOCAL            the sysop alone at the keyboard: no drop file, no line\n"
    "  DOORSYS DOOR32 PCB121 PCB122 RBBS WILDCAT\n"
    "                   the drop file's format when its name does not tell\n"
    "  NETWORK          network mode (the game data are locked in any case)\n"
    "  IRQ=N ADDR=&HHEX PS2\n"
    "                   the port's interrupt, address and port table (old boards)\n"
    "  --check          check the node as a session would read it (configuration file,\n"
    "                   drop file, line, game files, write-back, log, attach folder), one\n"
    "                   line per item; changes nothing; exit status as the session's\n"
    "  --help           this text\n"
    "  --version        the version\n"
    "Settings in the environment:\n"
    "  SPLASH_COM<N>      the caller's line for port N: a device, - (standard input and\n"
    "                     output), fd:<n> (a descriptor) or tcp:HOST:PORT (a port the board\n"
    "                     opened for the door; telnet:HOST:PORT speaks telnet on it);\n"
    "                     default /dev/ttyS<N-1>\n"
    "  SPLASH_CHARSET     cp437 or utf8 for a UTF-8 terminal; unset, the caller's terminal\n"
    "                     is asked\n"
    "  SPLASH_SYSOP_SCREEN=on\n"
    "                     the door's terminal is the sysop's: a drop-file session shows the\n"
    "                     sysop's screen there, and a board's local logon on it is local\n"
    "                     (without it such a session is headless; watch with splash-attach)\n"
    "  SPLASH_HEADLESS=1  never open a sysop screen, not even for LOCAL\n"
    "  SPLASH_SHELL=on    let the sysop's F5 open a shell (off unless set)\n"
    "  SPLASH_ATTACH_DIR  folder of the splash-attach socket (default: the working folder)\n"
    "  SPLASH_LOG         a file that also gets the log lines (problems, each session's end)\n"
    "The game files (SYSOP.DAT, SYSOP.INS, SYSOP.DNK, TITLE, DUNK, HIT, MISS) are in the working\n"
    "folder. Exit status: 0 closed normally, 1 usage, 2 configuration file, 3 drop file,\n"
    "4 the caller's line, 5 writing the drop file back, 6 an internal failure, 7 the score\n"
    "could not be saved. See splash(6).\n";

// The first line in light red, the examples after it in yellow, when a person reads them;
// a board's log gets the plain text.
void ReportEnd(const std::string& message) {
  const bool colour = isatty(STDERR_FILENO) != 0;
  std::string_view rest = message;
  for (bool first = true; !rest.empty() || first; first = false) {
    size_t eol = rest.find('\n');
    std::string_view line = rest.substr(0, eol);
    rest = eol == std::string_view::npos ? std::string_view{} : rest.substr(eol + 1);
    if (colour) std::fputs(first ? "\x1b[1;31m" : "\x1b[1;33m", stderr);
    std::fwrite(line.data(), 1, line.size(), stderr);
    if (colour) std::fputs("\x1b[0m", stderr);
    std::fputc('\n', stderr);
  }
}

// A start that failed while a line to the caller is known (the one the drop file named, one the
// sysop named for the door, or a socket on standard output): one plain line there, so the
// caller is not dropped back without a word. The log has the reason; a terminal nobody named
// may be the sysop's, who reads the message itself.
void TellCallerOfFailedStart(std::vector<std::string> lines, platform::Clock& clock) {
  static constexpr std::string_view kText = "The door could not start; the sysop has been told.\r\n";
  if (platform::IsSocketDescriptor(STDOUT_FILENO)) lines.push_back("-");
  for (const std::string& name : lines)
    if (platform::SayOnLine(name, kText, clock)) return;
}

bool FailedStart(int status) {
  return status == frame::kExitUsage || status == frame::kExitConfig || status == frame::kExitDropFile ||
         status == frame::kExitPort;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], "--help") == 0) {
    std::fputs(kHelp, stdout);
    return 0;
  }
  if (argc >= 2 && std::strcmp(argv[1], "--version") == 0) {
    std::puts("splash (Splashtank) " SPLASH_VERSION);
    return 0;
  }
  const bool check = argc >= 2 && std::strcmp(argv[1], "--check") == 0;
  std::string commandLine;
  for (int i = check ? 2 : 1; i < argc; ++i) {
    if (!commandLine.empty()) commandLine += ' ';
    commandLine += argv[i];
  }
  // The one place the door reads its environment; everything below is handed these.
  const platform::Settings settings = platform::SettingsFrom(environ);
  if (check) {
    std::string report;
    int status = game::CheckNode(commandLine, settings, report);
    std::fputs(report.c_str(), stdout);
    return status;
  }
  platform::SetFaultSettings(&settings);
  platform::InstallSignalHandlers();
  // A crash gives the caller's line and the sysop's terminal back and ends as an internal failure.
  platform::InstallFaultHandlers(frame::kExitFault);
  platform::SystemClock clock;
  platform::TermiosDeviceFactory devices(settings, clock);
  // Telnet on sockets, and the caller's character set (SPLASH_CHARSET=utf8 for UTF-8 terminals).
  serial::CallerLineFactory serialFactory(devices, serial::CharsetSetting(settings.charset.c_str()), clock);
  platform::PollWaiter waiter;
  platform::SystemRandom random;
  // Problems and the end of every session: the system log, and SPLASH_LOG when set.
  platform::SystemLog log(clock, settings.logFile.c_str());
  frame::ProgramEnd end;
  {
    // The caller's line may be the controlling terminal: the sysop's screen opens once start-up
    // knows the caller's line, and never on it. Either way the sysop may also attach to the
    // screen from another terminal (splash-attach).
    std::unique_ptr<platform::SysopTerminal> terminal =
        platform::OpenAttachableTerminal(platform::SysopTerminalOnceLineKnown(settings), settings);
    platform::Platform pf{clock, *terminal, serialFactory, waiter, random, settings};
    frame::Door d(pf);
    d.log = &log;
    try {
      game::RunGame(d, commandLine);
    } catch (const frame::ProgramEnd& e) {
      end = e;
    } catch (const std::exception& e) {
      // Not an ending of the door's own: still unwind, so line and terminal come back.
      end = {frame::kExitFault, std::string("splash: unexpected failure: ") + e.what()};
      log.Write(end.message);
    }
    // Door (serial lines) first, then the terminal, are restored by their destructors here,
    // so the message below lands on a sane terminal.
  }
  // The drop file's line first: it is the caller's, where a setting may only name one.
  std::vector<std::string> lines = devices.NamedLines();
  for (std::string& name : settings.LineNames()) lines.push_back(std::move(name));
  if (FailedStart(end.status)) TellCallerOfFailedStart(lines, clock);
  // A stdio or socket door's standard error is the caller's screen: the log has it already.
  if (!end.message.empty() && !platform::StandardErrorIsCallerLine(lines)) ReportEnd(end.message);
  return end.status;
}
