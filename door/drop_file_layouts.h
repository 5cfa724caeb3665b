// The field layouts of the four drop-file families, as tables the readers, the writers and
// the tests walk.
#pragma once

#include <span>

#include "door/drop_file_lines.h"

namespace door {

std::span<const LineItem> DoorSysLayout();      // 31 lines
std::span<const LineItem> CallinfoBbsLayout();  // 29 lines
std::span<const LineItem> DorinfoLayout();      // 12 lines

// PCBOARD.SYS: one record of 128 bytes, fields at fixed offsets.
enum class RecordKind { kFlagText, kText, kInt16, kInt32, kReal, kByte };
struct RecordField {
  int offset;
  int size;
  RecordKind kind;
  const char* content;
  bool writtenBack;
};
constexpr int kPcboardRecordSize = 128;
std::span<const RecordField> Pcboard14Layout();
std::span<const RecordField> Pcboard12Layout();

}  // namespace door
