// The sysop's two status rows at the bottom of the local screen.
#pragma once

#include "frame/screen.h"

namespace output {

void StatusLine(frame::Screen& s);

}  // namespace output
