// The field layouts of the drop-file families, as tables the readers, the writers and the
// tests walk.
#pragma once

#include <span>

#include "door/drop_file_lines.h"

namespace door {

std::span<const LineItem> DoorSysLayout();      // 31 lines
std::span<const LineItem> CallinfoBbsLayout();  // 29 lines
std::span<const LineItem> DorinfoLayout();      // 12 lines
std::span<const LineItem> Door32SysLayout();    // 11 lines

// PCBOARD.SYS: one record of 128 bytes, fields at fixed offsets.
enum class RecordKind {
  kFlagText,    // "-1", " 0" or "0 ": the decimal value of the text
  kText,        // characters as stored, into a fixed-width field of the same size
  kPaddedText,  // blank-padded text: read without its trailing blanks
  kInt16,       // little-endian
  kInt32,       // little-endian
  kReal,        // little-endian IEEE single
  kByte,        // one byte as its code 0-255
};
struct RecordField {
  int offset;
  int size;
  RecordKind kind;
  const char* content;
  bool writtenBack;
  // Read into (and, when written back, written from) this field by its kind; none: the
  // format's own code reads or writes it.
  FieldRef field = std::monostate{};
};
constexpr int kPcboardRecordSize = 128;
std::span<const RecordField> Pcboard14Layout();
std::span<const RecordField> Pcboard12Layout();

// A record field of a layout read into the state, and written back from it, by its kind.
void ReadRecordField(frame::DoorState& s, DropFileFields& own, std::string_view record,
                     const RecordField& field);
void WriteRecordField(const frame::DoorState& s, const DropFileFields& own, std::string& record,
                      const RecordField& field);

}  // namespace door
