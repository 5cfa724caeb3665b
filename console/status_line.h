// The sysop's two status rows at the bottom of the local screen.
#pragma once

namespace door { struct Door; }

namespace console {

void StatusLine(door::Door& d);

}  // namespace console
