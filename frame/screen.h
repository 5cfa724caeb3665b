// What output/ is handed instead of the whole door: the two windows and their colours, the
// caller's line, the caller's minutes, and the door's fields the status line and the macros
// show. Built once, with the door.
#pragma once

#include <cstdint>
#include <string>

#include "console/windows.h"
#include "frame/door_state.h"
#include "frame/link.h"
#include "platform/video_buffer.h"

namespace frame {

// The pause prompts markup hands back (@MORE@, @WAIT@): start-up installs the readers' own.
struct Pauses {
  void (*more)(void* door) = nullptr;
  void (*anyKey)(void* door) = nullptr;
  void* door = nullptr;
  void More() const;
  void AnyKey() const;
};

struct Screen {
  Link& link;
  const Minutes& minutes;
  console::Windows& win;
  platform::VideoBuffer& video;
  int16_t& CurrentWindow;
  int& ForeColour;
  int& BackColour;
  const int& InputColour;
  int& CentreColumn;
  const int& GraphicsMode;
  const int& PageBell;
  // Read only: the caller and the board as the status line and the macros show them.
  const DoorState& shown;
  Pauses pauses;
};

}  // namespace frame
