// Watching the caller's carrier while reading and waiting.
#pragma once

#include <string>

namespace frame {
struct Door;
}

namespace line {

int CarrierTest(frame::Door& d);
int RemoteBytesWaiting(frame::Door& d);
void ReadRemoteChar(frame::Door& d, std::string& text);
std::string ReadRemoteKey(frame::Door& d);
void Delay(frame::Door& d, int seconds);
[[noreturn]] void CarrierLostExit(frame::Door& d);

}  // namespace line
