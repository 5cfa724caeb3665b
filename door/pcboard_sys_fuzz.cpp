#include "door/drop_file_fuzz.h"
#include "door/drop_files.h"

// Both record versions read the same bytes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  door_fuzz::RunOn(data, size, "PCBOARD.SYS", "PCB14", door::ReadPcboardSys14, door::WritePcboardSys14);
  door_fuzz::RunOn(data, size, "PCBOARD.SYS", "PCB121", door::ReadPcboardSys12, door::WritePcboardSys12);
  return 0;
}
