#include "door/drop_file_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  door_fuzz::RunOn(data, size, "WILDCAT");
  return 0;
}
