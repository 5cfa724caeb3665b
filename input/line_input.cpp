#include "input/line_input.h"

#include <string>

#include "frame/keys.h"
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

std::string ClockText(frame::Keys& in) { return platform::TimeText(in.link.clock.Now()).substr(0, 5); }

int64_t NowMs(frame::Keys& in) { return in.link.clock.MonotonicMs(); }

// A typed key: the caller gets it back as it is, the local screen shows its glyph.
void Echo(frame::Keys& in, const std::string& key) {
  output::LocalPrintGlyphs(in.screen, key);
  output::SendRemote(in.link, key);
}

void UseColour(frame::Keys& in, int fore) {
  std::string code;
  output::SelectColour(in.screen, code, fore, in.screen.BackColour);
  output::SendRemote(in.link, code);
}

// One waiting GetInput: the question being asked and, while the sysop chats, what it kept.
struct Session {
  Session(frame::Keys& door, std::string_view p, int max, int colour)
      : in(door), prompt(p), maxLength(max), promptColour(colour) {}

  frame::Keys& in;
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
    output::DoorPrint(in.screen, p, 0, 0, promptColour);
    output::DoorPrint(in.screen, "", 0, 0, in.screen.InputColour);
    output::PlainPrint(in.screen, answer);
    UseColour(in, in.screen.InputColour);
  }

  void StartChat() {
    output::NewLines(in.screen, 3);
    output::DoorPrint(in.screen, ("Sysop started chat at " + ClockText(in)).c_str(), 0, 1, 15);
    output::NewLines(in.screen, 1);
    output::DoorPrint(in.screen, "Hello, ", 0, 0, kChatSysopColour);
    output::PlainPrint(in.screen, in.screen.shown.UserName);
    std::string rest = ". This is " + in.screen.shown.SysopName + ". ";
    output::DoorPrint(in.screen, rest, 0, 0, kChatSysopColour);
    // The chat line always holds what stands on the current screen line.
    savedAnswer = answer;
    answer = "Hello, " + in.screen.shown.UserName + ". This is " + in.screen.shown.SysopName + ". ";
    savedMaxLength = maxLength;
    maxLength = 0;
    savedValidChars = in.ValidChars;
    in.ValidChars = in.DefaultValidChars;
    inChat = true;
    chatStartMs = NowMs(in);
  }

  void EndChat() {
    inChat = false;
    output::NewLines(in.screen, 3);
    output::DoorPrint(in.screen, ("Sysop ended chat at " + ClockText(in)).c_str(), 0, 1, 15);
    answer.clear();
    output::NewLines(in.screen, 2);
    in.ValidChars = savedValidChars;
    maxLength = savedMaxLength;
    line::CreditChatTime(in.minutes, chatStartMs);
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
      output::NewLines(in.screen, 1);
      return;
    }
    output::EraseFrom(in.screen, static_cast<int>(blank) + 1);
    output::NewLines(in.screen, 1);
    line.erase(0, blank + 1);
    output::DoorPrint(in.screen, "", 0, 0, output::KeepColour);
    output::PlainPrint(in.screen, line);
  }

  // ENTER: true when the answer is complete.
  bool Enter() {
    if (inChat) {
      answer.clear();
      output::NewLines(in.screen, 1);
      return false;
    }
    if (in.SkipEnterNewline == 1) {
      in.SkipEnterNewline = 0;
    } else {
      output::NewLines(in.screen, 1);
    }
    return true;
  }

  // Handles the next key; true when the answer is complete.
  bool Next() {
    Key key = NextKey(in, wait);
    if (key.Sysop()) {
      // F10 in a chat does nothing.
      if (HandleSysopKey(in, key.text, wait.checks.deadlineMs) == SysopKeyAsks::kChat && !inChat) StartChat();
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
      EraseLastChar(in, answer);
      return false;
    }
    if (key.size() != 1 || in.ValidChars.find(key[0]) == std::string::npos) return false;
    if (maxLength == -1) {
      answer = key;
      Echo(in, key);
      return Enter();
    }
    if (maxLength > 0 && static_cast<int>(answer.size()) >= maxLength) return false;
    answer += key;
    if (inChat) UseColour(in, fromCaller ? in.screen.InputColour : kChatSysopColour);
    RestartInactivity(in, wait.checks);
    Echo(in, key);
    return false;
  }
};

}  // namespace

std::string GetInput(frame::Keys& in, std::string_view prompt, int maxLength, int promptColour) {
  Session s(in, prompt, maxLength, promptColour);
  StartKeyWait(in, s.wait);
  // In a chat, a line that reached the right edge wraps before the next key is read.
  s.wait.afterTimeChecks = [&s] {
    if (!s.inChat || output::CursorColumn(s.in.screen) != kWrapColumn) return false;
    s.ChatWordWrap();
    return true;
  };
  s.ShowPrompt();
  while (!s.Next()) {
  }
  return s.answer;
}

void EraseLastChar(frame::Keys& in, std::string& text) {
  if (text.empty()) return;
  text.pop_back();
  output::LocalPrint(in.screen, "\b \b", 0);
  output::SendRemote(in.link, "\b \b");
}

}  // namespace input
