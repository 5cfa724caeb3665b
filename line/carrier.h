// Watching the caller's carrier while reading and waiting.
#pragma once

#include <string>

#include "frame/link.h"

namespace line {

int CarrierTest(frame::Link& l);
int RemoteBytesWaiting(frame::Link& l);
void ReadRemoteChar(frame::Link& l, std::string& text);
std::string ReadRemoteKey(frame::Link& l);
void Delay(frame::Link& l, int seconds);
[[noreturn]] void CarrierLostExit(frame::Link& l);

}  // namespace line
