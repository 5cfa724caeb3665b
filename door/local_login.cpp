#include "door/local_login.h"

#include "console/windows.h"
#include "door/drop_file_fields.h"
#include "door/drop_file_rules.h"
#include "frame/door.h"
#include "frame/exit_status.h"
#include "frame/invariant.h"
#include "input/key_source.h"
#include "output/output_primitives.h"
#include "platform/clock.h"
#include "text/console_answer.h"
#include "text/text_ops.h"

namespace door {

namespace {

constexpr size_t kMaxLine = 255;

// Reads keys until ENTER, echoing in the current colour; sysop function keys are ignored.
std::string EditLine(frame::Door& d) {
  // Nobody is timed while answering, and there is no caller yet: the keyboard alone.
  input::KeyWait wait;
  wait.timed = false;
  wait.fromCaller = false;
  std::string line;
  for (;;) {
    input::Key k = input::NextKey(d.keys, wait);
    const std::string& key = k.text;
    if (k.Sysop() || key.size() != 1) continue;
    char c = key[0];
    if (c == '\r' || c == '\n') {
      output::LocalPrint(d.screen, "", 1);
      return line;
    }
    if (c == 8 || c == 127) {
      if (!line.empty()) {
        line.pop_back();
        output::LocalPrint(d.screen, "\b \b", 0);
      }
      continue;
    }
    if (static_cast<unsigned char>(c) < 32 || line.size() >= kMaxLine) continue;
    line.push_back(c);
    output::LocalPrint(d.screen, key, 0);
  }
}

void LocalDefaults(frame::DoorState& s, DropFileFields& own) {
  s.PageBell = -1;
  s.CallerAlarm = -1;
  own.DisplayOn = 0;
  s.PrinterOn = 0;
  s.NodeNumber = 1;
  own.Conference = 0;
}

}  // namespace

std::string ConsoleInput(frame::Door& d, const std::string& prompt, int colour) {
  for (;;) {
    output::LocalColour(d.screen, colour, 0);
    output::LocalPrint(d.screen, prompt + "? ", 0);
    std::string answer;
    if (text::ConsoleAnswer(EditLine(d), answer)) return answer;
    output::LocalPrint(d.screen, text::kRedoFromStart, 1);
  }
}

void LocalLogin(frame::Door& d) {
  auto& s = d.st;
  auto& own = DropFields(d);
  // Without a sysop terminal nobody can answer the questions; waiting would hang a script.
  if (!d.pf.terminal.Attached()) {
    frame::EndWithMessage(d, frame::kExitUsage,
                          "Local mode needs the sysop's terminal to ask for the player's name!");
  }
  own.DataBits = 8;
  s.SysopName = own.SysopFirstName + " " + own.SysopLastName;
  s.BaudRate = 1;
  own.MessageNumber = 0;
  s.ByteLimit = 999;
  frame::AssignFixed(own.LogonTime, platform::TimeText(d.pf.clock.Now()).substr(0, 5), 5);
  own.MinutesUsed = 0;
  own.UserRecordNumber = 0;

  SPLASH_MUST(console::WinClear(d.win, 1));
  SPLASH_MUST(console::WinClear(d.win, 2));
  s.CurrentWindow = 1;
  s.UserName = text::UpperAscii(ConsoleInput(d, "Please enter your full complete name", 14));
  SplitUserName(s, own);
  std::string ansi = ConsoleInput(d, "Do you want ANSI graphics (Y/N)", 10);
  s.GraphicsMode = (!ansi.empty() && (ansi[0] == 'Y' || ansi[0] == 'y')) ? 1 : 0;

  own.DropMinutesLeft = 500;
  s.ComPort = 0;
  // The 500 minutes count from here, after the second answer.
  CompleteDoorState(d, LocalDefaults);
}

}  // namespace door
