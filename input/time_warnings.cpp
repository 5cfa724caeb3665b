#include "input/time_warnings.h"

#include "frame/diagnostics.h"
#include "output/output_primitives.h"

namespace input {

namespace {

void Warn(frame::Screen& s, int minutes, const char* text) {
  if (s.LastWarning == minutes) return;
  output::NewLines(s, 1);
  output::DoorPrint(s, text, 1, 1, 12);
  s.LastWarning = minutes;
}

}  // namespace

void CheckTimeWarnings(frame::Screen& s, int minutesLeft) {
  if (minutesLeft == 5) Warn(s, 5, "You have 5 minutes remaining.");
  if (minutesLeft == 3) Warn(s, 3, "You have 3 minutes remaining.");
  if (minutesLeft == 1) Warn(s, 1, "You have 1 minute remaining.");
  if (s.LastWarning != 99 && minutesLeft <= 0) {
    output::NewLines(s, 2);
    s.LastWarning = 99;
    frame::NoteSessionEnd(s.link.session, frame::SessionEnd::kTimeUp);
    output::DoorPrint(s, "Sorry, but your time is up!", 1, 1, 12);
    s.link.close.Close();
  }
}

}  // namespace input
