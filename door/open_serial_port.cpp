#include "door/open_serial_port.h"

#include "door/door.h"

namespace door {

void OpenSerialPort(Door&, const std::string&, const std::string&) {}

}  // namespace door
