#include "platform/serial_device.h"

namespace platform {

std::unique_ptr<SerialDevice> TermiosDeviceFactory::Open(int) { return nullptr; }

}  // namespace platform
