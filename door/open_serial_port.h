// Opening the caller's port from the IRQ= and ADDR=&H options; ends the program on failure.
#pragma once

#include <string>

namespace frame {
struct Door;
}

namespace door {

void OpenSerialPort(frame::Door& d, const std::string& irqOption, const std::string& addrOption);

}  // namespace door
