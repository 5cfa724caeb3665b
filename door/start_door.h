// Start-up: windows, command line, configuration file, board type, hand-over to one reader.
#pragma once

#include <string>
#include <string_view>

#include "door/drop_file_formats.h"

namespace frame {
struct Door;
struct DoorState;
}  // namespace frame

namespace door {

// What the command line and the configuration file say, read without ending the program.
struct CommandLineRead {
  int status = 0;          // the exit status a session would end with; 0: all is well
  std::string problem;     // the first line of that ending's message
  std::string configName;  // as typed (upper-cased, with the blank that ended it)
  std::string irqOption;   // IRQ=..., ADDR=&H... and PS2, for the port opening
  std::string addrOption;
  bool ps2 = false;
};

// The configuration file's lines, DROPFILE=, the board type, the options and the fixed
// defaults into the state, as start-up reads them before the drop file.
CommandLineRead ReadCommandLine(frame::DoorState& s, DropFileFields& own, const std::string& commandLine);
// commandLine: the program's arguments joined by blanks, as the board passed them.
void StartDoor(frame::Door& d, const std::string& commandLine);
// The command line as start-up reads it: leading blanks removed, a-z upper-cased.
std::string NormaliseCommandLine(std::string_view raw);
// The fixed settings start-up stores before the hand-over (colours, menu keys and hints,
// inactivity limit, accepted characters, the file-not-found text), in that order.
void StoreFixedDefaults(frame::DoorState& s);
// The drop file read and parsed into the state and, with checkLine, the descriptor it names
// checked (nothing opened or changed). problem: the message start-up ends with when the file
// cannot serve.
DropFileRead ReadAndParseDropFile(const DropFileFormat& format, frame::DoorState& s, DropFileFields& own,
                                  const LineFacts& facts, std::string& problem, bool checkLine = true);
// The drop file of BoardType's format read and parsed, the caller's line opened and the time
// started (or the local login run). Ends the program when the file cannot serve.
void ReadDropFile(frame::Door& d);

}  // namespace door
