#include "door/drop_file_formats.h"

#include <array>

#include "door/drop_files.h"
#include "text/text_ops.h"

namespace door {

namespace {

bool EndsWith(std::string_view text, std::string_view tail) {
  return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

// Why a file is too short for a need, or nothing.
std::string Shortfall(const DropFileFormat& f, const DropLines& file, const DropFileNeed& need) {
  if (!f.record.empty()) {
    if (file.raw.size() >= static_cast<size_t>(need.count)) return "";
    return "it holds " + std::to_string(file.raw.size()) + " bytes, not " + need.what;
  }
  if (file.Count() >= need.count) return "";
  return "it ends after line " + std::to_string(file.Count()) + ", before line " +
         std::to_string(need.count) + " (" + need.what + ")";
}

}  // namespace

std::span<const DropFileFormat> DropFileFormats() {
  // Built on first use: the layouts live in the formats' own files.
  // PCBOARD.SYS 12 tells nothing of its port: the option word does (PCB121 COM1, PCB122 COM2).
  static const std::array<DropFileFormat, 7> kFormats{{
      {"PCB14",
       nullptr,
       "PCBOARD.SYS",
       nullptr,
       {},
       Pcboard14Layout(),
       {kPcboardRecordSize, "the 128-byte record"},
       {kPcboardRecordSize, "the 128-byte record"},
       ParsePcboardSys14,
       WritePcboardSys14,
       nullptr},
      {"PCB121",
       "PCB121",
       nullptr,
       nullptr,
       {},
       Pcboard12Layout(),
       {kPcboardRecordSize, "the 128-byte record"},
       {kPcboardRecordSize, "the 128-byte record"},
       ParsePcboardSys121,
       WritePcboardSys12,
       nullptr},
      {"PCB122",
       "PCB122",
       nullptr,
       nullptr,
       {},
       Pcboard12Layout(),
       {kPcboardRecordSize, "the 128-byte record"},
       {kPcboardRecordSize, "the 128-byte record"},
       ParsePcboardSys122,
       WritePcboardSys12,
       nullptr},
      // Port, speed and name come first; without the minutes left (line 19) the caller may not
      // stay at all. The writer copies the board's lines 1 to 5 back.
      {"DOORSYS",
       "DOORSYS",
       "DOOR.SYS",
       nullptr,
       DoorSysLayout(),
       {},
       {19, "minutes left"},
       {5, "fixed line speed"},
       ParseDoorSys,
       WriteDoorSys,
       nullptr},
      // The name holds DORINFO anywhere (DORINFO1.DEF, DORINFO2.DEF, ...). The writer reads the
      // board's lines 1 to 10 back.
      {"RBBS",
       "RBBS",
       nullptr,
       "DORINFO",
       DorinfoLayout(),
       {},
       {12, "minutes left"},
       {10, "graphics"},
       ParseDorinfo,
       WriteDorinfo,
       NodeOneDefaults},
      // The line fields come last in this file, so the reader needs all of it; the writer keeps
      // only the board's speed code.
      {"WILDCAT",
       "WILDCAT",
       "CALLINFO.BBS",
       nullptr,
       CallinfoBbsLayout(),
       {},
       {29, "port"},
       {2, "speed code"},
       ParseCallinfoBbs,
       WriteCallinfoBbs,
       NodeOneDefaults},
      // Boards leave out the emulation and node lines now and then.
      {"DOOR32",
       "DOOR32",
       "DOOR32.SYS",
       nullptr,
       Door32SysLayout(),
       {},
       {9, "minutes left"},
       {},
       ParseDoor32Sys,
       nullptr,
       Door32Defaults},
  }};
  return kFormats;
}

const DropFileFormat* FormatOf(std::string_view boardType) {
  for (const DropFileFormat& f : DropFileFormats())
    if (boardType == f.boardType) return &f;
  return nullptr;
}

// Later tests override earlier ones. Sysops on Linux write names in any case, so the tests
// ignore it; upper-case names decide as they always did.
std::string BoardTypeOfName(std::string_view dropFilePath, std::string current) {
  std::string path = text::UpperAscii(dropFilePath);
  for (const DropFileFormat& f : DropFileFormats())
    if (f.nameEnding && EndsWith(path, f.nameEnding)) current = f.boardType;
  for (const DropFileFormat& f : DropFileFormats())
    if (f.namePart && path.find(f.namePart) != std::string::npos) current = f.boardType;
  return current;
}

DropFileRead ParseDropFile(const DropFileFormat& f, std::string_view bytes, frame::DoorState& s,
                           DropFileFields& own, const LineFacts& facts) {
  DropLines file = SplitDropLines(std::string(bytes));
  if (std::string why = Shortfall(f, file, f.atStart); !why.empty()) {
    DropFileRead refused;
    refused.problem = "is too short: " + why;
    return refused;
  }
  return f.parse(file, s, own, facts);
}

DropFileWrite WriteDropFileBytes(const DropFileFormat& f, frame::DoorState& s, DropFileFields& own,
                                 std::string_view board, const WriteFacts& now) {
  if (!f.write) return {"", std::string(board)};
  DropLines file = SplitDropLines(std::string(board));
  // A file cut short since start-up is no longer the board's: leave it as it is.
  if (std::string why = Shortfall(f, file, f.atClose); !why.empty()) return {why, ""};
  return {"", f.write(s, own, file, now)};
}

}  // namespace door
