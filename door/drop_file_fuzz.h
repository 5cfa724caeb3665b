// Shared body of the drop-file fuzz targets: the bytes are the board's drop file; the format's
// parse reads them and, when it accepts them, its write takes them back as the board's file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "door/drop_file_fields.h"
#include "door/drop_file_formats.h"
#include "frame/door_state.h"

namespace door_fuzz {

inline void RunOn(const uint8_t* data, size_t size, const char* boardType) {
  const door::DropFileFormat* format = door::FormatOf(boardType);
  if (!format) __builtin_trap();
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  frame::DoorState s;
  door::DropFileFields own;
  own.BoardType = boardType;
  s.BaudRate = 0;
  door::DropFileRead read = door::ParseDropFile(*format, bytes, s, own, door::LineFacts{});
  if (!read.problem.empty()) return;  // a refused file: an expected end
  (void)door::WriteDropFileBytes(*format, s, own, bytes,
                                 door::WriteFacts{own.DropMinutesLeft, s.BaudRate != 1});
}

}  // namespace door_fuzz
