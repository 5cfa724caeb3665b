// The three game data files: records of quoted or plain fields separated by commas and line ends.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace gamedata {

constexpr int kSlots = 10;

struct TextEntry {  // SYSOP.INS and SYSOP.DNK
  std::string number;
  std::string text;
};

struct SysopEntry {  // SYSOP.DAT
  std::string number;
  std::string first;
  std::string second;
  int16_t count = 0;
};

// Slot i (1..10) is element i-1.
using TextList = std::array<TextEntry, kSlots>;
using SysopList = std::array<SysopEntry, kSlots>;

// Reads fields one at a time, as the record syntax says.
class FieldReader {
 public:
  explicit FieldReader(std::string_view bytes) : s_(bytes) {}
  bool AtEnd() const;
  std::string Text();
  int16_t Number(bool* ok = nullptr);

 private:
  std::string_view s_;
  size_t pos_ = 0;
};

// A problem found while loading; the load still fills what it could.
struct LoadNote {
  int record = 0;  // 1-based
  std::string what;
};

TextList LoadTextList(std::string_view path, std::vector<LoadNote>* notes = nullptr);
SysopList LoadSysopList(std::string_view path, std::vector<LoadNote>* notes = nullptr);

// The written form: quoted texts, bare number, commas, CR LF. A double quote inside a
// text cannot be stored and is written as an apostrophe.
std::string WrittenField(std::string_view text);
std::string WrittenSysopRecord(const SysopEntry& e);
std::string WrittenTextRecord(const TextEntry& e);

// Adds hits to the slot's count under the game-data lock, re-reading SYSOP.DAT first,
// writing it whole through a temporary file and rename. False with a reason on failure.
bool AddDunks(std::string_view path, int slot, int hits, std::string* error = nullptr);

// Appends one record to SYSOP.DNK under the same lock (file created when missing).
bool AppendExpression(std::string_view path, const TextEntry& e, std::string* error = nullptr);

// Lists all records of SYSOP.DNK; cutShort is set when the last record is incomplete.
std::vector<TextEntry> ListExpressions(std::string_view path, bool* missing = nullptr,
                                       bool* cutShort = nullptr);

// The lock file that serialises writers of the game data in one folder.
std::string LockPathFor(std::string_view dataPath);

}  // namespace gamedata
