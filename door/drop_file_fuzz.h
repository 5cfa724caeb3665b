// Shared body of the drop-file fuzz targets: the bytes become the board's drop file, a door
// on fakes reads it and, when the reader accepts it, writes it back.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include "frame/door.h"
#include "frame/exit_status.h"
#include "tests/support/fakes.h"

namespace door_fuzz {

inline const std::string& ScratchFile(const char* name) {
  static const std::string path = [name] {
    char dir[] = "/tmp/splash-fuzz-XXXXXX";
    return std::string(mkdtemp(dir)) + "/" + name;
  }();
  return path;
}

inline void RunOn(const uint8_t* data, size_t size, const char* fileName, const char* boardType,
                  void (*reader)(frame::Door&), bool (*writer)(frame::Door&)) {
  const std::string& path = ScratchFile(fileName);
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data),
                                                                 static_cast<std::streamsize>(size));
  testing_support::TestDoor t;
  t.door.st.DropFilePath = path;
  t.door.st.BoardType = boardType;
  t.door.st.BaudRate = 0;
  t.door.st.ComPort = 0;
  try {
    reader(t.door);
  } catch (const frame::ProgramEnd&) {
    return;  // refused file or a port that cannot open: an expected end
  }
  (void)writer(t.door);
}

}  // namespace door_fuzz
