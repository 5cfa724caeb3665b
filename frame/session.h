// What the line at the end of a session tells the sysop: how the visit ended and what
// became of the caller's hits.
#pragma once

#include <string>

namespace frame {

enum class SessionEnd {
  kNormal,       // the caller left through the menu or finished a game
  kCarrierLost,  // end of file, EIO, a hang-up on the line, a failed write, SIGHUP
  kTimeUp,       // the caller's minutes ran out
  kInactivity,   // no key for the inactivity time
  kSysop,        // the sysop sent the caller back to the board
  kSignal,       // SIGTERM or SIGINT
};

enum class HitsOutcome {
  kNoGame,    // no dunk game was started
  kCutShort,  // a game was under way and ended early: nothing to save
  kSaved,     // SYSOP.DAT holds them
  kNotSaved,  // the save failed
};

struct Session {
  bool endNoted = false;  // the first reason given is the one that counts
  SessionEnd end = SessionEnd::kNormal;
  HitsOutcome hits = HitsOutcome::kNoGame;
  int hitCount = 0;
  std::string saveProblem;  // why the save failed, for standard error at the end
  // The caller's character set and how it was chosen ("utf8 (the terminal said so)"); empty
  // for a local call.
  std::string charset;
};

}  // namespace frame
