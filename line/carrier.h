// Watching the caller's carrier while reading and waiting.
#pragma once

#include <string>

#include "frame/link.h"

namespace line {

int CarrierTest(frame::Link& l);
int RemoteBytesWaiting(frame::Link& l);
// True when RemoteBytesWaiting would surely find nothing and change nothing (a local call, or a
// quiet line with no byte kept back): the checks between display lines then cost no call.
bool NothingToRead(const frame::Link& l);
void ReadRemoteChar(frame::Link& l, std::string& text);
std::string ReadRemoteKey(frame::Link& l);
void Delay(frame::Link& l, int seconds);
[[noreturn]] void CarrierLostExit(frame::Link& l);

}  // namespace line
