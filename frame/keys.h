// What input/ is handed instead of the whole door: the screen and the link as output/ and
// line/ take them, plus the key state (the texts and limits readers work with, the flags the
// sysop's keys turn) and where problems are reported. Built once, with the door.
#pragma once

#include <string>

#include "frame/screen.h"
#include "platform/event_log.h"
#include "platform/settings.h"

namespace frame {

struct Keys {
  Screen& screen;
  Link& link;
  Minutes& minutes;
  const platform::Settings& settings;
  // Installed by main or a test after the door is built; none: nothing is logged.
  platform::EventLog* const& log;

  // The readers' limits and texts, set by start-up or the game.
  const int& InactivitySeconds;
  std::string& ValidChars;
  const std::string& DefaultValidChars;
  int& SkipEnterNewline;  // 1: the next ENTER gives no line break (a pause prompt's key)
  const std::string& MenuUpKey;
  const std::string& MenuDownKey;
  const std::string& MenuScrollHint;
  const std::string& MenuNumberHint;
  const std::string& FileNotFoundText;

  // The board's status flags the sysop's keys turn (-1 on, 0 off).
  int& PrinterOn;
  int& PageBell;
  int& CallerAlarm;
  int& SysopNext;
  int& ExitToDos;

  // The time warning last given (5, 3, 1; 99 once the time is up).
  int LastWarning = 0;
};

}  // namespace frame
