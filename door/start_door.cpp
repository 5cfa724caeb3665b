#include "door/start_door.h"

#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <string_view>
#include <vector>

#include "console/windows.h"
#include "door/closing.h"
#include "door/drop_file_fields.h"
#include "door/drop_file_formats.h"
#include "door/drop_file_lines.h"
#include "door/drop_file_rules.h"
#include "door/local_login.h"
#include "files/paths.h"
#include "files/read.h"
#include "files/replace.h"
#include "frame/diagnostics.h"
#include "frame/door.h"
#include "frame/exit_status.h"
#include "frame/invariant.h"
#include "line/wait.h"
#include "output/output_primitives.h"
#include "platform/clock.h"
#include "platform/stream_device.h"
#include "serial/caller_line.h"
#include "serial/serial_driver.h"
#include "text/text_ops.h"

namespace door {

namespace {

constexpr std::string_view kExample1 = "Example: DOOR DOORCONF.CFG        (for local or remote use)";
constexpr std::string_view kExample2 = "         DOOR DOORCONF.CFG LOCAL  (for local mode use)";
// The examples name the program as the old boards did; this one says what it is called here.
constexpr std::string_view kProgramLine = "         (DOOR is splash; splash --help lists every option)";

// A drop file that cannot serve: one message naming it, before any port is opened.
[[noreturn]] void RefuseDropFile(frame::Door& d, const std::string& message) {
  frame::EndWithMessage(d, frame::kExitDropFile, message);
}

[[noreturn]] void UsageEnd(frame::Door& d, std::string_view message) {
  frame::EndWithLines(d, frame::kExitUsage,
                      {{message, 12}, {kExample1, 14}, {kExample2, 14}, {kProgramLine, 14}});
}

// Position (from 1) of the first occurrence of word in text, 0 when absent.
size_t Find(const std::string& text, std::string_view word) {
  size_t p = text.find(word);
  return p == std::string::npos ? 0 : p + 1;
}

// IRQ= and ADDR=&H: the option runs to the next blank; it and that blank are cut out.
std::string TakeValueOption(std::string& line, std::string_view keyword) {
  size_t p = Find(line, keyword);
  if (p == 0) return "";
  size_t blank = line.find(' ', p - 1);
  if (blank == std::string::npos) {
    std::string option = line.substr(p - 1);
    line = text::CutRange(line, static_cast<int>(p), static_cast<int>(line.size()));
    return option;
  }
  size_t q = blank + 1;
  std::string option = line.substr(p - 1, q - p);
  line = text::CutRange(line, static_cast<int>(p), static_cast<int>(q));
  return option;
}

bool TakeWord(std::string& line, std::string_view keyword) {
  size_t p = Find(line, keyword);
  if (p == 0) return false;
  line = text::CutRange(line, static_cast<int>(p), static_cast<int>(p + keyword.size() - 1));
  return true;
}

// The configuration file's four lines into the state; empty when it serves, else what follows
// "Configuration file ( name ) " in the message start-up ends with.
std::string ReadConfiguration(frame::DoorState& s, DropFileFields& own, const std::string& name) {
  struct stat st {};
  if (stat(files::ResolvePath(name).c_str(), &st) == 0 && S_ISDIR(st.st_mode))
    return "is a folder, not a file!";
  std::string error;
  std::string bytes;
  if (!files::ReadWholeFile(name, bytes, &error)) return "cannot be read: " + error + "!";
  // Lines end at CR LF or LF, and the text at ^Z, as in the drop files.
  const std::vector<std::string> lines = SplitDropLines(std::move(bytes)).lines;
  if (lines.size() < 4) {
    return "has " + std::to_string(lines.size()) + (lines.size() == 1 ? " line" : " lines") +
           "; it needs four: drop file, board name, sysop first and last name!";
  }
  own.DropFilePath = lines[0];
  s.BoardName = lines[1];
  own.SysopFirstName = lines[2];
  own.SysopLastName = lines[3];
  // Editors leave blanks and stray CRs after the path; the name itself never ends in them.
  while (!own.DropFilePath.empty() && (own.DropFilePath.back() == ' ' || own.DropFilePath.back() == '\r'))
    own.DropFilePath.pop_back();
  return "";
}

// The configuration file as the board typed it when that leads to a file, else the upper-cased
// name resolved case-blind: an upper-case twin another user made beside the sysop's file never
// takes its place.
std::string ConfigurationPath(std::string_view typed, const std::string& upper) {
  std::string resolved = files::ResolvePath(typed);
  struct stat st {};
  if (!resolved.empty() && lstat(resolved.c_str(), &st) == 0) return std::string(typed);
  return upper;
}

void ParseOptions(frame::DoorState& s, DropFileFields& own, CommandLineRead& read) {
  read.irqOption = TakeValueOption(own.CommandLine, "IRQ=");
  read.addrOption = TakeValueOption(own.CommandLine, "ADDR=&H");
  read.ps2 = TakeWord(own.CommandLine, "PS2");
  // The local login first, then the formats in their order: the word found last wins.
  if (TakeWord(own.CommandLine, "LOCAL")) own.BoardType = "LOCAL";
  for (const DropFileFormat& f : DropFileFormats())
    if (f.option && TakeWord(own.CommandLine, f.option)) own.BoardType = f.boardType;
  // There is no sharing driver to ask on Linux: the NETWORK option alone decides, and the
  // game data are always locked whichever way it goes.
  s.NetworkMode = 0;
  if (TakeWord(own.CommandLine, "NETWORK")) s.NetworkMode = 1;
}

// DROPFILE=path names the drop file in place of line 1, so one configuration file serves every
// node. It is taken out before the other options are searched, so nothing in the path counts as
// one, and the path is taken as typed (Linux names have a case), up to the next blank.
// typed: the rest of the command line before upper-casing, position for position.
void TakeDropFileOption(DropFileFields& own, std::string_view typed) {
  static constexpr std::string_view kKeyword = "DROPFILE=";
  size_t p = Find(own.CommandLine, kKeyword);
  if (p == 0) return;
  size_t blank = own.CommandLine.find(' ', p - 1);
  size_t end = blank == std::string::npos ? own.CommandLine.size() : blank;
  size_t from = p - 1 + kKeyword.size();
  own.DropFilePath = std::string(typed.substr(from, end - from));
  own.CommandLine = text::CutRange(own.CommandLine, static_cast<int>(p),
                                   static_cast<int>(blank == std::string::npos ? end : blank + 1));
}

// A socket or a pty has no speed of its own; the door's waits still count by one.
constexpr int32_t kStreamSpeed = 115200;

// The drop file says "local" while standard input/output is a terminal or a socket. A board
// that runs the door on its caller's pty and a sysop trying the door by hand look the same
// from here, and only taking it for the caller's line keeps the sysop's screen, keys and shell
// from a stranger. The sysop's own local mode is the LOCAL option, or SPLASH_SYSOP_SCREEN=on
// with the door on its own terminal.
void CallerOnStandardIo(frame::DoorState& s, DropFileRead& read) {
  if (s.ComPort < 1 || s.ComPort > 8) s.ComPort = 1;
  s.BaudRate = kStreamSpeed;
  read.lineName = "-";
}

// The descriptor of the caller's line once it is open; -1 in local mode.
int CallerFd(const frame::Door& d) {
  if (d.st.BaudRate == 1) return -1;
  std::vector<platform::WaitFd> fds;
  serial::ComWaitFds(d.com, fds);
  return fds.empty() ? -1 : fds.front().fd;
}

void DefineWindows(frame::Door& d) {
  auto& s = d.st;
  // A colour adapter, and no multitasker with a buffer of its own.
  s.VideoSegment = 0xB800;
  d.win.bell = [&d] { d.pf.terminal.Bell(); };
  s.CurrentWindow = 1;
  SPLASH_MUST(console::WinDefine(d.win, 1, 0, 1, 1, 23, 80));
  SPLASH_MUST(console::WinAnsiOn(d.win, 1));
  s.CurrentWindow = 2;
  SPLASH_MUST(console::WinDefine(d.win, 2, 0, 24, 1, 25, 80));
  SPLASH_MUST(console::WinAnsiOn(d.win, 2));
  s.CurrentWindow = 1;
}

// How long an ANSI caller's terminal has to say whether it decodes UTF-8: the first screen is
// never later than this, and a terminal that does not answer is CP437, as always.
constexpr int kCharsetProbeMs = 1000;

void ChooseCallerCharset(frame::Door& d) {
  auto& s = d.st;
  if (s.BaudRate == 1) return;
  const std::string& setting = d.pf.settings.charset;
  if (!setting.empty()) {
    serial::Charset set = serial::CharsetSetting(setting.c_str());
    d.session.charset = std::string(set == serial::Charset::kUtf8 ? "utf8" : "cp437") + " (SPLASH_CHARSET)";
    return;
  }
  // A plain-text caller is never sent an escape byte.
  if (s.GraphicsMode != 1) {
    d.session.charset = "cp437 (plain-text caller)";
    return;
  }
  if (!serial::ComBeginCharsetProbe(d.com, s.ComPort)) {
    d.session.charset = "cp437";
    return;
  }
  const int64_t deadline = d.pf.clock.MonotonicMs() + kCharsetProbeMs;
  for (int64_t now = d.pf.clock.MonotonicMs(); now < deadline; now = d.pf.clock.MonotonicMs()) {
    if (serial::ComCharsetProbeAnswered(d.com, s.ComPort) || d.ending || !serial::ComLineUp(d.com, s.ComPort))
      break;
    line::WaitStep(d.link, static_cast<int>(deadline - now));
  }
  bool answered = serial::ComCharsetProbeAnswered(d.com, s.ComPort);
  serial::Charset chosen = serial::ComEndCharsetProbe(d.com, s.ComPort);
  d.session.charset =
      std::string(chosen == serial::Charset::kUtf8 ? "utf8" : "cp437") +
      (answered ? " (the caller's terminal answered)" : " (no answer from the caller's terminal)");
}

}  // namespace

void StoreFixedDefaults(frame::DoorState& s) {
  s.InputColour = 11;
  s.MenuUpKey = "+";
  s.MenuDownKey = "-";
  s.MenuScrollHint = "Use + and - keys to scroll - Press ENTER to select";
  s.MenuNumberHint = "Type the number of your selection and press ENTER";
  s.InactivitySeconds = 300;
  s.ValidChars.clear();
  for (int c = 1; c <= 255; ++c) s.ValidChars.push_back(static_cast<char>(c));
  s.DefaultValidChars = s.ValidChars;
  s.FileNotFoundText = "File not found - Please report to sysop!";
}

std::string NormaliseCommandLine(std::string_view raw) { return text::UpperAscii(text::TrimLeft(raw)); }

CommandLineRead ReadCommandLine(frame::DoorState& s, DropFileFields& own, const std::string& commandLine) {
  CommandLineRead read;
  own.BoardType = "PCB14";
  own.CommandLine = NormaliseCommandLine(commandLine);

  // The name keeps the blank that ended it; file operations ignore a trailing blank.
  size_t blank = own.CommandLine.find(' ');
  std::string name = blank == std::string::npos ? own.CommandLine : own.CommandLine.substr(0, blank + 1);
  own.CommandLine = text::CutRange(own.CommandLine, 1, static_cast<int>(name.size()));
  read.configName = name;
  auto refuse = [&read](int status, std::string problem) {
    read.status = status;
    read.problem = std::move(problem);
    return read;
  };
  if (name.empty()) return refuse(frame::kExitUsage, "No configuration file given!");
  if (text::UpperAscii(name) == "LOCAL")
    return refuse(frame::kExitUsage, "Must still include a configuration file for local mode use!");
  std::string typed = text::TrimLeft(commandLine);
  std::string path = ConfigurationPath(std::string_view(typed).substr(0, name.size()), name);
  if (!files::FileExists(path))
    return refuse(frame::kExitConfig, "Configuration file ( " + name + " ) not found!");
  if (std::string why = ReadConfiguration(s, own, path); !why.empty())
    return refuse(frame::kExitConfig, "Configuration file ( " + name + " ) " + why);

  TakeDropFileOption(own, std::string_view(typed).substr(name.size()));
  own.BoardType = BoardTypeOfName(own.DropFilePath, own.BoardType);
  ParseOptions(s, own, read);
  StoreFixedDefaults(s);
  return read;
}

void StartDoor(frame::Door& d, const std::string& commandLine) {
  auto& s = d.st;
  auto& own = DropFields(d);
  InstallUpcalls(d);
  DefineWindows(d);
  CommandLineRead read = ReadCommandLine(s, own, commandLine);
  if (read.status == frame::kExitUsage) UsageEnd(d, read.problem);
  if (read.status != 0) frame::EndWithMessage(d, read.status, read.problem);
  d.IrqOption = read.irqOption;
  d.AddrOption = read.addrOption;
  if (read.ps2) (void)serial::ComUsePs2Ports(d.com);  // switching tables cannot fail
  frame::AssignFixed(own.EntryTime, platform::TimeText(d.pf.clock.Now()).substr(0, 5), 5);
  ReadDropFile(d);
  // Only now is it known which line is the caller's, so only now may the sysop's screen open,
  // and for a drop file only on the sysop's word: the terminal may be the caller's pty.
  if (own.BoardType != "LOCAL") d.pf.terminal.CallerLineKnown(CallerFd(d), d.pf.settings.sysopScreenOn);
  ++d.video.generation;  // a screen that just opened shows everything so far
  d.pf.terminal.SetNode(s.NodeNumber);
  // Nothing on the screen says so, and a headless door's sysop would wait for it in vain.
  if (std::string why = d.pf.terminal.AttachProblem(); !why.empty())
    frame::Report(d, "splash-attach cannot reach this door: " + why);
  ChooseCallerCharset(d);
  s.CreditMinutes = 0;
}

DropFileRead ReadAndParseDropFile(const DropFileFormat& format, frame::DoorState& s, DropFileFields& own,
                                  const LineFacts& facts, std::string& problem, bool checkLine) {
  std::string why, bytes;
  if (!files::ReadWholeFile(own.DropFilePath, bytes, &why)) {
    problem = "Could not read ( " + own.DropFilePath + " ): " + ReasonOnly(why);
    return {};
  }
  DropFileRead read = ParseDropFile(format, bytes, s, own, facts);
  if (checkLine && read.problem.empty() && !read.lineName.empty()) {
    int fd = platform::StreamLineFd(read.lineName);
    std::string on = "line " + std::to_string(read.namedOn) + ": ";
    if (std::string lineWhy = platform::StreamLineProblem(read.lineName); !lineWhy.empty())
      read.problem = on + lineWhy + "!";
    else if (read.socketOnly && !platform::IsSocketDescriptor(fd))
      read.problem = on + "descriptor " + std::to_string(fd) + " is not a socket!";
  }
  if (!read.problem.empty()) problem = "Drop file ( " + own.DropFilePath + " ) " + read.problem;
  return read;
}

void ReadDropFile(frame::Door& d) {
  if (DropFields(d).BoardType == "LOCAL") {
    // The LOCAL option is the sysop's own word that the terminal is theirs.
    d.pf.terminal.CallerLineKnown(-1, true);
    LocalLogin(d);
    return;
  }
  const DropFileFormat* format = FormatOf(DropFields(d).BoardType);
  if (!format) return;
  BeginDropFileRead(d);
  // Only this door writes its drop file back: temporaries beside it are a killed door's.
  files::RemoveStaleTemporaries(DropFields(d).DropFilePath);
  LineFacts facts;
  // Standard input is taken for the sysop's own terminal only on the sysop's word: a sysop
  // trying the door by hand looks the same as a board running it on the caller's pty.
  const platform::Settings& settings = d.pf.settings;
  facts.stdioNamed = settings.LinePath(1) == "-";
  facts.lineNamed = settings.lines.contains(1);
  facts.stdinIsSysop = settings.sysopScreenOn && platform::IsControllingTerminal(STDIN_FILENO) &&
                       platform::IsControllingTerminal(STDOUT_FILENO);
  std::string problem;
  DropFileRead read = ReadAndParseDropFile(*format, d.st, DropFields(d), facts, problem);
  if (!problem.empty()) RefuseDropFile(d, problem);
  const bool sysopAtTheTerminal = facts.stdinIsSysop && !facts.stdioNamed;
  if (d.st.BaudRate == 1 && platform::IsConnectLineName(settings.LinePath(1))) {
    // A board that opened a port for the door has a caller on it, whatever its file says.
    d.st.ComPort = 1;
    d.st.BaudRate = kStreamSpeed;
  } else if (d.st.BaudRate == 1 && !sysopAtTheTerminal && d.pf.serial.StandardIoIsALine()) {
    CallerOnStandardIo(d.st, read);
  }
  if (!read.lineName.empty()) d.pf.serial.NameLine(d.st.ComPort, read.lineName);
  CompleteDoorState(d, format->defaults);
}

}  // namespace door
