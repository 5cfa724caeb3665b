// Watching the caller's carrier while reading and waiting.
#pragma once

#include <string>

namespace door { struct Door; }

namespace input {

int CarrierTest(door::Door& d);
int RemoteBytesWaiting(door::Door& d);
void ReadRemoteChar(door::Door& d, std::string& text);
std::string ReadRemoteKey(door::Door& d);
void Delay(door::Door& d, int seconds);
[[noreturn]] void CarrierLostExit(door::Door& d);

}  // namespace input
