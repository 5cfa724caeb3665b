// The pieces of the termios line device that tests check without a real UART.
#pragma once

#include <termios.h>

#include <cstdint>
#include <string>

#include "platform/serial_device.h"

namespace platform {

// The fastest standard rate constant not above bps (B50 below that).
speed_t SpeedConstant(int32_t bps);
// Raw mode, VMIN 1, receiver on, modem lines ignored for open/read, the given size, parity,
// stop bits and speed.
void ApplyLineFormat(struct termios& t, const LineFormat& format);

}  // namespace platform
