#include "input/line_input.h"

#include <string>

#include "console/windows.h"
#include "frame/door.h"
#include "frame/invariant.h"
#include "input/key_source.h"
#include "input/sysop_keys.h"
#include "line/time_accounting.h"
#include "output/output_primitives.h"
#include "platform/clock.h"
#include "platform/sysop_terminal.h"

namespace input {

namespace {

constexpr int kChatSysopColour = 10;
constexpr int kWrapColumn = 79;

std::string ClockText(frame::Door& d) { return platform::TimeText(d.pf.clock.Now()).substr(0, 5); }

int64_t NowMs(frame::Door& d) { return d.pf.clock.MonotonicMs(); }

int CursorColumn(frame::Door& d) {
  int row = 1, col = 1;
  SPLASH_MUST(console::WinGetCursor(d.win, d.st.CurrentWindow, row, col));
  return col;
}

// A typed key: the caller gets it back as it is, the local screen shows its glyph.
void Echo(frame::Door& d, const std::string& key) {
  output::LocalPrintGlyphs(d.screen, key);
  output::SendRemote(d.link, key);
}

void UseColour(frame::Door& d, int fore) {
  std::string code;
  output::SelectColour(d.screen, code, fore, d.st.BackColour);
  output::SendRemote(d.link, code);
}

// One waiting GetInput: the question being asked and, while the sysop chats, what it kept.
struct Session {
  Session(frame::Door& door, std::string_view p, int max, int colour)
      : d(door), prompt(p), maxLength(max), promptColour(colour) {}

  frame::Door& d;
  std::string_view prompt;
  int maxLength;
  int promptColour;
  KeyWait wait;
  bool inChat = false;
  std::string answer;  // what was typed so far; in a chat, the chat line
  std::string savedAnswer;
  int savedMaxLength = 0;
  std::string savedValidChars;
  int64_t chatStartMs = 0;

  // The prompt, what was typed so far, then the answer's colour on both sides.
  void ShowPrompt() {
    std::string p(prompt);
    output::DoorPrint(d.screen, p, 0, 0, promptColour);
    output::DoorPrint(d.screen, "", 0, 0, d.st.InputColour);
    output::PlainPrint(d.screen, answer);
    UseColour(d, d.st.InputColour);
  }

  void StartChat() {
    output::NewLines(d.screen, 3);
    output::DoorPrint(d.screen, ("Sysop started chat at " + ClockText(d)).c_str(), 0, 1, 15);
    output::NewLines(d.screen, 1);
    output::DoorPrint(d.screen, "Hello, ", 0, 0, kChatSysopColour);
    output::PlainPrint(d.screen, d.st.UserName);
    std::string rest = ". This is " + d.st.SysopName + ". ";
    output::DoorPrint(d.screen, rest, 0, 0, kChatSysopColour);
    // The chat line always holds what stands on the current screen line.
    savedAnswer = answer;
    answer = "Hello, " + d.st.UserName + ". This is " + d.st.SysopName + ". ";
    savedMaxLength = maxLength;
    maxLength = 0;
    savedValidChars = d.st.ValidChars;
    d.st.ValidChars = d.st.DefaultValidChars;
    inChat = true;
    chatStartMs = NowMs(d);
  }

  void EndChat() {
    inChat = false;
    output::NewLines(d.screen, 3);
    output::DoorPrint(d.screen, ("Sysop ended chat at " + ClockText(d)).c_str(), 0, 1, 15);
    answer.clear();
    output::NewLines(d.screen, 2);
    d.st.ValidChars = savedValidChars;
    maxLength = savedMaxLength;
    line::CreditChatTime(d.minutes, chatStartMs);
    answer = savedAnswer;
    ShowPrompt();
  }

  // The chat line reached the right edge: the unfinished word moves to the next line.
  // A line without a blank stays as typed, and typing goes on at the start of the next.
  void ChatWordWrap() {
    std::string& line = answer;
    size_t blank = line.rfind(' ');
    if (blank == std::string::npos) {
      line.clear();
      output::NewLines(d.screen, 1);
      return;
    }
    output::EraseFrom(d.screen, static_cast<int>(blank) + 1);
    output::NewLines(d.screen, 1);
    line.erase(0, blank + 1);
    output::DoorPrint(d.screen, "", 0, 0, output::KeepColour);
    output::PlainPrint(d.screen, line);
  }

  // ENTER: true when the answer is complete.
  bool Enter() {
    if (inChat) {
      answer.clear();
      output::NewLines(d.screen, 1);
      return false;
    }
    if (d.st.SkipEnterNewline == 1) {
      d.st.SkipEnterNewline = 0;
    } else {
      output::NewLines(d.screen, 1);
    }
    return true;
  }

  // Handles the next key; true when the answer is complete.
  bool Next() {
    Key key = NextKey(d, wait);
    if (key.Sysop()) {
      if (key.text == platform::keys::F10 && !inChat) {
        StartChat();
      } else {
        HandleSysopKey(d, key.text, wait.checks.deadlineMs);
      }
      return false;
    }
    if (key.from == KeyFrom::kLocal && key.text == "\x1b" && inChat) {
      EndChat();
      return false;
    }
    return Typed(key.text, key.from == KeyFrom::kCaller);
  }

  bool Typed(const std::string& key, bool fromCaller) {
    if (key == "\r") return Enter();
    if (key == "\b") {
      EraseLastChar(d, answer);
      return false;
    }
    if (key.size() != 1 || d.st.ValidChars.find(key[0]) == std::string::npos) return false;
    if (maxLength == -1) {
      answer = key;
      Echo(d, key);
      return Enter();
    }
    if (maxLength > 0 && static_cast<int>(answer.size()) >= maxLength) return false;
    answer += key;
    if (inChat) UseColour(d, fromCaller ? d.st.InputColour : kChatSysopColour);
    RestartInactivity(d, wait.checks);
    Echo(d, key);
    return false;
  }
};

}  // namespace

std::string GetInput(frame::Door& d, std::string_view prompt, int maxLength, int promptColour) {
  Session s(d, prompt, maxLength, promptColour);
  StartKeyWait(d, s.wait);
  // In a chat, a line that reached the right edge wraps before the next key is read.
  s.wait.afterTimeChecks = [&s] {
    if (!s.inChat || CursorColumn(s.d) != kWrapColumn) return false;
    s.ChatWordWrap();
    return true;
  };
  s.ShowPrompt();
  while (!s.Next()) {
  }
  return s.answer;
}

void EraseLastChar(frame::Door& d, std::string& text) {
  if (text.empty()) return;
  text.pop_back();
  output::LocalPrint(d.screen, "\b \b", 0);
  output::SendRemote(d.link, "\b \b");
}

}  // namespace input
