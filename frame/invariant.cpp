#include "frame/invariant.h"

#include <cstdio>
#include <cstdlib>

#include "platform/event_log.h"

namespace frame {

void InvariantFailed(const char* condition, const char* file, int line) {
  char text[512];
  std::snprintf(text, sizeof text, "splash: internal error at %s:%d: %s", file, line, condition);
  platform::ReportFault(text);
  std::abort();
}

}  // namespace frame
