// The three game data files: records of quoted or plain fields separated by commas and line ends.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "files/monotonic_clock.h"

namespace gamedata {

constexpr int kSlots = 10;
constexpr int16_t kMaxCount = 32767;

struct TextEntry {  // SYSOP.INS and SYSOP.DNK
  std::string number;
  std::string text;
  bool operator==(const TextEntry&) const = default;
};

struct SysopEntry {  // SYSOP.DAT
  std::string number;
  std::string first;
  std::string second;
  int16_t count = 0;
  bool operator==(const SysopEntry&) const = default;
};

// Slot i (1..10) is element i-1.
using TextList = std::array<TextEntry, kSlots>;
using SysopList = std::array<SysopEntry, kSlots>;

// Reads fields one at a time, as the record syntax says.
//  quoted: after leading blanks a '"' starts the field, the next '"' ends it (commas allowed);
//  plain:  leading blanks, CR and LF skipped; runs to the next comma or line end, trailing
//          blanks dropped.
// The separator after a field (comma, CR LF, CR or LF) is consumed with it.
class FieldReader {
 public:
  explicit FieldReader(std::string_view bytes) : s_(bytes) {}
  // Nothing but blanks and line ends is left.
  bool AtEnd() const;
  std::string Text();
  // Decimal with an optional sign; *ok false (value 0) when the field is not a number.
  // Values past the 16-bit range are held at its ends.
  int16_t Number(bool* ok = nullptr);

 private:
  void SkipSeparator();
  std::string_view s_;
  size_t pos_ = 0;
};

// Where a file ends for a text read: at the first ^Z, as DOS text files did.
std::string_view TextPart(std::string_view bytes);

// A problem found while loading; the load still fills what it could.
struct LoadNote {
  int record = 0;  // 1-based
  std::string what;
};

// Missing file: empty slots, no note. Unreadable file: empty slots and a note (record 0).
TextList LoadTextList(std::string_view path, std::vector<LoadNote>* notes = nullptr);
SysopList LoadSysopList(std::string_view path, std::vector<LoadNote>* notes = nullptr);
// The same, from bytes already read.
TextList ParseTextList(std::string_view bytes, std::vector<LoadNote>* notes = nullptr);
SysopList ParseSysopList(std::string_view bytes, std::vector<LoadNote>* notes = nullptr);

// The written form: quoted texts, bare number, commas, CR LF. A double quote inside a
// text cannot be stored and is written as an apostrophe.
std::string WrittenField(std::string_view text);
std::string WrittenSysopRecord(const SysopEntry& e);
std::string WrittenTextRecord(const TextEntry& e);
// All ten slots, one line each.
std::string WrittenSysopFile(const SysopList& list);

// Adds hits to the slot's (1..10) count under the game-data lock, re-reading SYSOP.DAT first,
// writing it whole through a temporary file and rename. The count stops at 32767. A SYSOP.DAT
// that is a symbolic link is saved where it leads, with the lock beside that file; temporary
// files a killed save left there are removed first. *saved (when given) receives the list as
// written. False with "path: reason" on failure; the old file is then untouched. The wait for
// another node's lock is read on the clock given.
bool AddDunks(std::string_view path, int slot, int hits, std::string* error = nullptr,
              SysopList* saved = nullptr, files::MonotonicClock& clock = files::SystemMonotonicClock());

// Appends one record to SYSOP.DNK (where its link leads) under the same lock (file created when
// missing).
bool AppendExpression(std::string_view path, const TextEntry& e, std::string* error = nullptr);

// Lists all records of SYSOP.DNK; cutShort is set when the last record is incomplete.
// A file that exists but cannot be read gives no records and a reason in *error.
std::vector<TextEntry> ListExpressions(std::string_view path, bool* missing = nullptr,
                                       bool* cutShort = nullptr, std::string* error = nullptr);

// The lock file that serialises writers of the game data in one folder: SYSOP.LCK beside it.
std::string LockPathFor(std::string_view dataPath);

}  // namespace gamedata
