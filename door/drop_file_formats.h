// The drop-file formats as one table: a row per board type with the words that choose it, its
// layout, and a pure parse (bytes to state and line choice) and write (state and the board's
// file to new bytes). Start-up and closing do the file, port and clock work around them once.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "door/drop_file_layouts.h"
#include "door/drop_file_lines.h"

namespace frame {
struct DoorState;
}

namespace door {

// What the parse may know of the machine: where the door was started from.
struct LineFacts {
  bool stdinIsSysop = false;  // standard input is the sysop's own terminal (the door run by hand)
  bool stdioNamed = false;    // the sysop set port 1 to "-" (standard input/output)
  bool lineNamed = false;     // the sysop named port 1's line (SPLASH_COM1, "-" included)
};

// The outcome of a parse. The state holds the caller, the line (BaudRate, ComPort, DataBits)
// and the minutes; a file that names the caller's line itself says which.
struct DropFileRead {
  std::string problem;      // why the file cannot serve, said after "Drop file ( path ) "
  std::string lineName;     // "fd:<n>" or "-"; empty: the port the sysop configured
  int namedOn = 0;          // the file's line that named it
  bool socketOnly = false;  // only a socket will do (a telnet board's handle)
};

// What a write takes from the clock and the call.
struct WriteFacts {
  int minutesLeft = 0;         // minutes left at this moment, read once
  bool startedRemote = false;  // the call came in on a line (a lost carrier leaves BaudRate 1)
};

struct DropFileWrite {
  std::string problem;  // why the board's file is left as it is
  std::string bytes;    // the new file
};

// Lines (or, for a record, bytes) a file must hold, and what the last of them carries.
struct DropFileNeed {
  int count = 0;
  const char* what = "";
};

using ParseFn = DropFileRead (*)(const DropLines& file, frame::DoorState& s, DropFileFields& own,
                                 const LineFacts& facts);
// Writers read back what the board may have changed meanwhile (DOOR.SYS line 3, DORINFO lines 7
// and 10) into the state, as the door always did.
using WriteFn = std::string (*)(frame::DoorState& s, DropFileFields& own, const DropLines& board,
                                const WriteFacts& now);

struct DropFileFormat {
  const char* boardType;                // BoardType
  const char* option;                   // command-line word that chooses it; nullptr: none
  const char* nameEnding;               // a drop-file name ending so (any case) chooses it; nullptr: none
  const char* namePart;                 // a name holding this anywhere chooses it, after the endings
  std::span<const LineItem> lines;      // line formats
  std::span<const RecordField> record;  // PCBOARD.SYS
  DropFileNeed atStart;                 // what the reader needs
  DropFileNeed atClose;                 // what the writer copies back from the board's file
  ParseFn parse;
  WriteFn write;                                               // nullptr: no board reads the file back
  void (*defaults)(frame::DoorState& s, DropFileFields& own);  // the reader's own defaults, or nullptr
};

// Every row, in the order the option words are searched (the one found last wins).
std::span<const DropFileFormat> DropFileFormats();
// The row of a board type; nullptr for "LOCAL" and anything unknown.
const DropFileFormat* FormatOf(std::string_view boardType);
// The board type the drop file's name chooses, or `current` when it chooses none.
std::string BoardTypeOfName(std::string_view dropFilePath, std::string current);

// The row's parse, after refusing a file too short for it.
DropFileRead ParseDropFile(const DropFileFormat& f, std::string_view bytes, frame::DoorState& s,
                           DropFileFields& own, const LineFacts& facts);
// The row's write, after refusing a board's file cut short since start-up.
DropFileWrite WriteDropFileBytes(const DropFileFormat& f, frame::DoorState& s, DropFileFields& own,
                                 std::string_view board, const WriteFacts& now);

}  // namespace door
