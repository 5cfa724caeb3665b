// The door context: the shared state plus the machine services and each subsystem's own state.
#pragma once

#include <any>
#include <string>

#include "console/windows.h"
#include "frame/door_state.h"
#include "frame/keys.h"
#include "frame/link.h"
#include "frame/screen.h"
#include "frame/session.h"
#include "frame/time_account.h"
#include "frame/upcalls.h"
#include "platform/event_log.h"
#include "platform/platform.h"
#include "platform/video_buffer.h"
#include "serial/serial_driver.h"

namespace frame {

struct Door {
  explicit Door(platform::Platform& p);
  Door(const Door&) = delete;
  Door& operator=(const Door&) = delete;

  platform::Platform& pf;
  DoorState st;
  platform::VideoBuffer video;
  console::Windows win;
  serial::Driver com;
  TimeAccount time;
  // Installed by start-up (a test door installs its own).
  const Upcalls* up = nullptr;

  // Options cut from the command line by start-up, handed to the port opening.
  std::string IrqOption;
  std::string AddrOption;

  // Closing: how many closings are running, and whether the drop file was written.
  int closingDepth = 0;
  bool dropFileWritten = false;
  // The caller is gone (carrier lost in any form) or a signal asked the door to end: nobody
  // is left to watch the farewell, so waits return at once and the drop file goes back
  // within the board's grace time.
  bool ending = false;
  // Set when the call started remote; a lost carrier later does not make it a local call.
  bool startedRemote = false;

  // Where problems and the end of the session are reported (main installs the system log;
  // a test may install its own). None: nothing is logged.
  platform::EventLog* log = nullptr;
  Session session;
  // door/'s own record (the fields only the drop files carry); frame/ does not know its type.
  std::any dropFields;

  // What the layers below input/ are handed: built here, over the fields above.
  Minutes minutes;
  Link link;
  Screen screen;
  Keys keys;
};

}  // namespace frame
