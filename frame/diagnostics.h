// The one place the door frame and the game tell the sysop about problems and about how a
// session ended: the sysop's screen when asked, and the event log (system log, SPLASH_LOG)
// always, since a headless door has nobody watching its screen.
#pragma once

#include <string>
#include <string_view>

#include "frame/session.h"

namespace frame {

struct Door;
struct Keys;

// To the event log only, prefixed with the node once the drop file named it.
void Report(Door& d, std::string_view problem);
void Report(const Keys& k, std::string_view problem);
// On the local screen (one line in the current window, in colour on black, or as the window
// is when colour < 0) and to the event log.
void TellSysop(Door& d, std::string_view problem, int colour = -1);
void TellSysop(Keys& k, std::string_view problem, int colour = -1);

// Records why the session ends; only the first reason counts (time running out during the
// farewell of a lost carrier is still a lost carrier).
void NoteSessionEnd(Session& s, SessionEnd why);
void NoteSessionEnd(Door& d, SessionEnd why);
// "session end: node 1, caller JOHN SMITH, carrier lost, 12 minutes left, 3 hits saved"
std::string SessionEndLine(const Door& d);
void ReportSessionEnd(Door& d);

const char* SessionEndText(SessionEnd why);

}  // namespace frame
