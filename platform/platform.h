// The services the door gets from the machine; tests hand in fakes.
#pragma once

#include "platform/clock.h"
#include "platform/random.h"
#include "platform/serial_device.h"
#include "platform/settings.h"
#include "platform/sysop_terminal.h"
#include "platform/waiter.h"

namespace platform {

struct Platform {
  Clock& clock;
  SysopTerminal& terminal;
  SerialDeviceFactory& serial;
  Waiter& waiter;
  Random& random;
  const Settings& settings;  // what the program's environment set, read once at its start
};

}  // namespace platform
