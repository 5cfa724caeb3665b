#include "frame/invariant.h"

#include <cstdio>
#include <cstdlib>

namespace frame {

void InvariantFailed(const char* condition, const char* file, int line) {
  std::fprintf(stderr, "splash: internal error at %s:%d: %s\n", file, line, condition);
  std::abort();
}

}  // namespace frame
