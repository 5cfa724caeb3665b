#include "door/drop_file_fuzz.h"

// Both record versions read the same bytes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  door_fuzz::RunOn(data, size, "PCB14");
  door_fuzz::RunOn(data, size, "PCB121");
  return 0;
}
