// The one call the layers below make into the layers above them: closing the door. Start-up
// installs it (a test door installs its own), so a lost carrier, time up or inactivity can
// end the door without depending on the code that does it.
#pragma once

namespace frame {

struct Door;

struct Upcalls {
  // Ends the door through the closing sequence; must not return.
  void (*closeDoor)(Door& d);
};

// Through the installed table; a door without one is a broken invariant.
[[noreturn]] void CloseDoor(Door& d);

}  // namespace frame
