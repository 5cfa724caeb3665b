#include "input/carrier.h"

#include "door/closing.h"
#include "door/door.h"

namespace input {

int CarrierTest(door::Door&) { return 1; }
int RemoteBytesWaiting(door::Door&) { return 0; }
void ReadRemoteChar(door::Door&, std::string&) {}
std::string ReadRemoteKey(door::Door&) { return ""; }
void Delay(door::Door&, int) {}
void CarrierLostExit(door::Door& d) {
  d.st.BaudRate = 1;
  door::CloseDoor(d);
}

}  // namespace input
