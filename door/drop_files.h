// The parse and write of each board family, as the rows of the format table name them.
// Pure: bytes and state in, state and bytes out; no file, port or clock.
#pragma once

#include "door/drop_file_formats.h"

namespace door {

DropFileRead ParsePcboardSys14(const DropLines& file, frame::DoorState& s, DropFileFields& own,
                               const LineFacts& facts);
DropFileRead ParsePcboardSys121(const DropLines& file, frame::DoorState& s, DropFileFields& own,
                                const LineFacts& facts);
DropFileRead ParsePcboardSys122(const DropLines& file, frame::DoorState& s, DropFileFields& own,
                                const LineFacts& facts);
DropFileRead ParseDoorSys(const DropLines& file, frame::DoorState& s, DropFileFields& own,
                          const LineFacts& facts);
DropFileRead ParseCallinfoBbs(const DropLines& file, frame::DoorState& s, DropFileFields& own,
                              const LineFacts& facts);
DropFileRead ParseDorinfo(const DropLines& file, frame::DoorState& s, DropFileFields& own,
                          const LineFacts& facts);
DropFileRead ParseDoor32Sys(const DropLines& file, frame::DoorState& s, DropFileFields& own,
                            const LineFacts& facts);

std::string WritePcboardSys14(frame::DoorState& s, DropFileFields& own, const DropLines& board,
                              const WriteFacts& now);
std::string WritePcboardSys12(frame::DoorState& s, DropFileFields& own, const DropLines& board,
                              const WriteFacts& now);
std::string WriteDoorSys(frame::DoorState& s, DropFileFields& own, const DropLines& board,
                         const WriteFacts& now);
std::string WriteCallinfoBbs(frame::DoorState& s, DropFileFields& own, const DropLines& board,
                             const WriteFacts& now);
std::string WriteDorinfo(frame::DoorState& s, DropFileFields& own, const DropLines& board,
                         const WriteFacts& now);

void Door32Defaults(frame::DoorState& s, DropFileFields& own);

}  // namespace door
