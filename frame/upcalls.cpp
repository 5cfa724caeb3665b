#include "frame/upcalls.h"

#include "frame/door.h"
#include "frame/invariant.h"

namespace frame {

namespace {

const Upcalls& Table(Door& d) {
  SPLASH_INVARIANT(d.up != nullptr);
  return *d.up;
}

}  // namespace

void CloseDoor(Door& d) {
  Table(d).closeDoor(d);
  InvariantFailed("the closing sequence returned", __FILE__, __LINE__);
}

}  // namespace frame
