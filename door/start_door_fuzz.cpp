// Start-up under any command line and any configuration file: the first line of the input is
// the rest of the command line, everything after it the configuration file's bytes. A local
// login finds its answers typed; every other end is an expected frame::ProgramEnd.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include "door/start_door.h"
#include "frame/door.h"
#include "frame/exit_status.h"
#include "tests/support/fakes.h"

namespace {

const std::string& Folder() {
  static const std::string dir = [] {
    char name[] = "/tmp/splash-start-fuzz-XXXXXX";
    return std::string(mkdtemp(name));
  }();
  return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string input(reinterpret_cast<const char*>(data), size);
  size_t lf = input.find('\n');
  std::string options = lf == std::string::npos ? input : input.substr(0, lf);
  std::string config = lf == std::string::npos ? "" : input.substr(lf + 1);
  std::string name = Folder() + "/DOOR.CFG";
  std::ofstream(name, std::ios::binary | std::ios::trunc) << config;

  testing_support::TestDoor t;
  t.terminal.Keys("fuzz\rn\r");
  try {
    door::StartDoor(t.door, name + " " + options);
  } catch (const frame::ProgramEnd&) {
  }
  return 0;
}
