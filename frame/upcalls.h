// The few calls the lower layers make into the layers above them. Start-up installs the table
// (a test door installs its own), so waits, prints and colour codes can end the door or pause
// without depending on the code that does it.
#pragma once

namespace frame {

struct Door;

struct Upcalls {
  // Ends the door through the closing sequence; must not return.
  void (*closeDoor)(Door& d);
  // The pause prompts that markup and text commands ask for.
  void (*morePrompt)(Door& d);
  void (*pressAnyKey)(Door& d);
};

// Through the installed table; a door without one is a broken invariant.
[[noreturn]] void CloseDoor(Door& d);
void MorePrompt(Door& d);
void PressAnyKey(Door& d);

}  // namespace frame
