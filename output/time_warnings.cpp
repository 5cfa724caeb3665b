#include "output/time_warnings.h"

#include "frame/diagnostics.h"
#include "frame/door.h"
#include "frame/upcalls.h"
#include "output/output_primitives.h"

namespace output {

namespace {

void Warn(frame::Door& d, int minutes, const char* text) {
  if (d.st.LastWarning == minutes) return;
  d.st.TimeCheckGuard = "N";
  NewLines(d, 1);
  DoorPrint(d, text, 1, 1, 12);
  d.st.LastWarning = minutes;
}

}  // namespace

void CheckTimeWarnings(frame::Door& d, int minutesLeft) {
  if (minutesLeft == 5) Warn(d, 5, "You have 5 minutes remaining.");
  if (minutesLeft == 3) Warn(d, 3, "You have 3 minutes remaining.");
  if (minutesLeft == 1) Warn(d, 1, "You have 1 minute remaining.");
  if (d.st.LastWarning != 99 && minutesLeft <= 0) {
    NewLines(d, 2);
    d.st.TimeCheckGuard = "N";
    d.st.LastWarning = 99;
    frame::NoteSessionEnd(d, frame::SessionEnd::kTimeUp);
    DoorPrint(d, "Sorry, but your time is up!", 1, 1, 12);
    frame::CloseDoor(d);
  }
}

}  // namespace output
