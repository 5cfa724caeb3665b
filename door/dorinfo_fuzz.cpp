#include "door/drop_file_fuzz.h"
#include "door/drop_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  door_fuzz::RunOn(data, size, "DORINFO1.DEF", "RBBS", door::ReadDorinfo, door::WriteDorinfo);
  return 0;
}
