// What the input side remembers between calls: the last screen shown to the sysop and the
// caller's last byte (a LF right after a CR is the second half of one ENTER).
#pragma once

#include <cstdint>
#include <limits>
#include <string>

namespace frame {

struct InputState {
  // Video generation last handed to the presenter; the first wait always presents.
  uint64_t presentedGeneration = std::numeric_limits<uint64_t>::max();
  bool lastRemoteWasCR = false;
  // A byte taken from the ring to look past a CR, not yet given to a reader.
  std::string pendingRemote;
};

}  // namespace frame
