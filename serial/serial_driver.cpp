#include "serial/serial_driver.h"

namespace serial {

Driver::~Driver() { ComShutdown(*this); }

int ComSetResources(Driver&, int, int, int) { return kOk; }
int ComUsePs2Ports(Driver&) { return kOk; }
int ComOpen(Driver&, int, int32_t, int, int, int) { return kNoUart; }
int ComClose(Driver&, int) { return kNotOpen; }
int ComSend(Driver&, int, std::string_view) { return kNotOpen; }
int ComRead(Driver&, int, int, std::string& out) { out.clear(); return kNotOpen; }
int ComReceivedCount(Driver&, int, int& count) { count = 0; return kNotOpen; }
int ComTransmitStatus(Driver&, int, int& transmitted, int& waiting) { transmitted = waiting = 0; return kNotOpen; }
int ComModemStatus(Driver&, int, uint8_t& status) { status = 0; return kNotOpen; }
int ComSuspend(Driver&, int) { return kNotOpen; }
int ComResume(Driver&, int) { return kNotOpen; }
void ComService(Driver&) {}
void ComWaitFds(const Driver&, std::vector<platform::WaitFd>&) {}
void ComShutdown(Driver&) {}

}  // namespace serial
