#include "frame/invariant.h"

#include <cstdio>
#include <cstdlib>

#include "frame/exit_status.h"
#include "platform/event_log.h"
#include "platform/fault_restore.h"

namespace frame {

void InvariantFailed(const char* condition, const char* file, int line) {
  char text[512];
  std::snprintf(text, sizeof text, "splash: internal error at %s:%d: %s", file, line, condition);
  // The terminals first, so the report lands on a sane screen; then the status of an internal
  // failure, as for a crash.
  platform::RestoreAfterFault();
  platform::ReportFault(text);
  platform::EndAfterFault(kExitFault);
}

}  // namespace frame
