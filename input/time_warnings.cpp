#include "input/time_warnings.h"

#include "frame/diagnostics.h"
#include "output/output_primitives.h"

namespace input {

namespace {

void Warn(frame::Keys& in, int minutes, const char* text) {
  if (in.LastWarning == minutes) return;
  output::NewLines(in.screen, 1);
  output::DoorPrint(in.screen, text, 1, 1, 12);
  in.LastWarning = minutes;
}

}  // namespace

void CheckTimeWarnings(frame::Keys& in, int minutesLeft) {
  if (minutesLeft == 5) Warn(in, 5, "You have 5 minutes remaining.");
  if (minutesLeft == 3) Warn(in, 3, "You have 3 minutes remaining.");
  if (minutesLeft == 1) Warn(in, 1, "You have 1 minute remaining.");
  if (in.LastWarning != 99 && minutesLeft <= 0) {
    output::NewLines(in.screen, 2);
    in.LastWarning = 99;
    frame::NoteSessionEnd(in.link.session, frame::SessionEnd::kTimeUp);
    output::DoorPrint(in.screen, "Sorry, but your time is up!", 1, 1, 12);
    in.link.close.Close();
  }
}

}  // namespace input
