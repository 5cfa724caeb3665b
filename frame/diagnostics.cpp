#include "frame/diagnostics.h"

#include "console/attribute.h"
#include "console/windows.h"
#include "frame/door.h"

namespace frame {

namespace {

void Report(platform::EventLog* log, int node, std::string_view problem) {
  if (log == nullptr) return;
  std::string line;
  if (node > 0) line = "node " + std::to_string(node) + ": ";
  line += problem;
  log->Write(line);
}

void TellSysop(console::Windows& win, int window, platform::EventLog* log, int node, std::string_view problem,
               int colour) {
  if (colour >= 0)
    (void)console::WinSetAttribute(win, window, console::LocalAttribute(colour, 0));  // window exists
  std::string shown(problem);
  shown += "\r\n";
  (void)console::WinPrint(win, window, shown);  // the screen is best effort; the log keeps it
  Report(log, node, problem);
}

}  // namespace

void Report(Door& d, std::string_view problem) { Report(d.log, d.st.NodeNumber, problem); }
void Report(const Keys& k, std::string_view problem) { Report(k.log, k.screen.shown.NodeNumber, problem); }

void TellSysop(Door& d, std::string_view problem, int colour) {
  TellSysop(d.win, d.st.CurrentWindow, d.log, d.st.NodeNumber, problem, colour);
}
void TellSysop(Keys& k, std::string_view problem, int colour) {
  TellSysop(k.screen.win, k.screen.CurrentWindow, k.log, k.screen.shown.NodeNumber, problem, colour);
}

void NoteSessionEnd(Session& s, SessionEnd why) {
  if (s.endNoted) return;
  s.endNoted = true;
  s.end = why;
}

void NoteSessionEnd(Door& d, SessionEnd why) { NoteSessionEnd(d.session, why); }

const char* SessionEndText(SessionEnd why) {
  switch (why) {
    case SessionEnd::kNormal:
      return "normal";
    case SessionEnd::kCarrierLost:
      return "carrier lost";
    case SessionEnd::kTimeUp:
      return "time up";
    case SessionEnd::kInactivity:
      return "inactivity";
    case SessionEnd::kSysop:
      return "sysop";
    case SessionEnd::kSignal:
      return "signal";
  }
  return "normal";
}

namespace {

std::string Trimmed(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
  return s;
}

std::string HitsText(const Session& s) {
  switch (s.hits) {
    case HitsOutcome::kNoGame:
      return "no game";
    case HitsOutcome::kCutShort:
      return "game cut short, no hits saved";
    case HitsOutcome::kSaved:
      return std::to_string(s.hitCount) + (s.hitCount == 1 ? " hit saved" : " hits saved");
    case HitsOutcome::kNotSaved:
      return std::to_string(s.hitCount) + (s.hitCount == 1 ? " hit NOT saved" : " hits NOT saved");
  }
  return "no game";
}

}  // namespace

std::string SessionEndLine(const Door& d) {
  std::string line = "session end: node " + std::to_string(d.st.NodeNumber);
  std::string caller = Trimmed(d.st.UserName);
  line += ", caller " + (caller.empty() ? std::string("(none)") : caller);
  line += ", ";
  line += SessionEndText(d.session.end);
  line += ", " + std::to_string(d.st.MinutesLeft) +
          (d.st.MinutesLeft == 1 ? " minute left, " : " minutes left, ");
  line += HitsText(d.session);
  if (!d.session.charset.empty()) line += ", characters " + d.session.charset;
  return line;
}

void ReportSessionEnd(Door& d) {
  if (d.log != nullptr) d.log->Write(SessionEndLine(d));
}

}  // namespace frame
