// The sysop's two status rows at the bottom of the local screen.
#pragma once

namespace frame {
struct Door;
}

namespace output {

void StatusLine(frame::Door& d);

}  // namespace output
