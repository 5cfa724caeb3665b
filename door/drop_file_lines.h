// Reading and writing the items of the line-oriented drop files: bytes and state only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "door/drop_file_fields.h"
#include "frame/door_state.h"

namespace door {

// A drop file split into lines. Lines end at LF (a CR before it belongs to the line end);
// the text ends at ^Z as DOS text reads did. The raw bytes are kept so that a writer can
// hand the board's later lines back unchanged.
struct DropLines {
  std::string raw;
  std::vector<std::string> lines;  // without their line ends
  std::vector<size_t> nextStart;   // offset in raw just after each line's end
  std::string lineEnd = "\r\n";    // "\n" when the board wrote LF-only lines

  int Count() const { return static_cast<int>(lines.size()); }
  // Line n counted from 1; an empty text beyond the end of the file.
  const std::string& Line(int n) const;
  // The raw bytes after line n, line ends and anything after ^Z included.
  std::string Tail(int n) const;
};

DropLines SplitDropLines(std::string raw);

// Items of one line. Each item is read from its own line: whatever follows the item's end
// on that line is dropped, never carried into the next item.
// Text: leading blanks skipped; ends at a comma or the line end; a quoted text without quotes.
std::string TextItem(std::string_view line);
// Number: leading blanks skipped; ends at a blank, a comma or the line end; no number reads 0.
double NumberItem(std::string_view line);
// The decimal value of a text as BASIC's VAL takes it: blanks anywhere ignored, the longest
// number at its start, 0 when there is none; a number too big for a double is the largest.
double TextValue(std::string_view text);

// The value of the character at a position of a text as VAL of that one character gives it:
// its digit, or 0 for any other character and for a position past the end.
inline int DigitAt(std::string_view text, size_t at) {
  return at < text.size() && text[at] >= '0' && text[at] <= '9' ? text[at] - '0' : 0;
}

// Whole numbers for the state's fields: rounded, clamped into the field's range, 0 for NaN.
int32_t WholeNumber(double v, int32_t lo = INT32_MIN, int32_t hi = INT32_MAX);
inline int16_t Int16Of(double v) { return static_cast<int16_t>(WholeNumber(v, INT16_MIN, INT16_MAX)); }

// A fixed-width field written with exactly its width, trailing blanks included.
std::string FixedOut(const std::string& field, int width);
// Text into a fixed-width field (cut or blank-padded).
inline void SetFixed(std::string& field, std::string_view value, int width) {
  frame::AssignFixed(field, std::string(value), width);
}

// One line of a drop-file layout, as data a test can walk.
enum class ItemRead {
  kText,     // text item; into a fixed-width field when width > 0
  kWhole,    // the whole line, commas and blanks kept
  kNumber,   // numeric item
  kSpecial,  // read by the format's own code
  kNone,     // not read
};
enum class ItemWrite {
  kField,    // the field: text as it is, fixed width in full, number in number text
  kSpecial,  // written by the format's own code
};
static_assert(sizeof(int) == sizeof(int32_t), "int fields hold the 32-bit numbers");
// A field of the record every layer shares or of door/'s own.
using FieldRef =
    std::variant<std::monostate, std::string frame::DoorState::*, int frame::DoorState::*,
                 int16_t frame::DoorState::*, double frame::DoorState::*, std::string DropFileFields::*,
                 int DropFileFields::*, int16_t DropFileFields::*, double DropFileFields::*>;
// The field a reference names, in the shared record or in door/'s own.
template <typename T, typename C, typename State, typename Own>
auto& FieldAt(State& s, Own& own, T C::*ref) {
  if constexpr (std::is_same_v<C, frame::DoorState>)
    return s.*ref;
  else
    return own.*ref;
}

struct LineItem {
  int line;
  const char* content;
  ItemRead read;
  ItemWrite write;
  FieldRef field = std::monostate{};
  int width = 0;  // fixed-width text fields
};

void ReadItem(frame::DoorState& s, DropFileFields& own, const DropLines& file, const LineItem& item);
std::string WriteItem(const frame::DoorState& s, const DropFileFields& own, const LineItem& item,
                      std::string_view lineEnd);
// The lines of a layout in order: fields by WriteItem, the others by the format's own code
// (which returns the line without its end).
std::string WriteLines(const frame::DoorState& s, const DropFileFields& own, std::span<const LineItem> layout,
                       std::string_view lineEnd, const std::function<std::string(const LineItem&)>& special);
// A number into a numeric field of the state: whole fields rounded and clamped.
void StoreNumber(frame::DoorState& s, DropFileFields& own, const FieldRef& field, double value);

// The defaults of the readers whose files carry no flags and no node: bell and alarm off, node 1.
void NodeOneDefaults(frame::DoorState& s, DropFileFields& own);

}  // namespace door
