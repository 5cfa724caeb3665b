// The caller's and board's fields only the drop files carry: read at start-up, written back at
// closing, shown nowhere. They live with door/; the record every layer shares keeps the rest.
#pragma once

#include <cstdint>
#include <string>

#include "frame/door_state.h"

namespace frame {
struct Door;
}

namespace door {

struct DropFileFields {
  // Board and configuration.
  std::string DropFilePath;
  std::string SysopFirstName;
  std::string SysopLastName;
  std::string BoardType = "PCB14";
  std::string CommandLine;

  // Line.
  std::string PortName;
  int DataBits = 8;

  // Minutes the board granted.
  int DropMinutesLeft = 0;

  // Board status flag: -1 on, 0 off.
  int DisplayOn = 0;

  // Caller.
  std::string UserLastName;
  int32_t UserRecordNumber = 0;
  std::string Password = frame::FixedText(12);
  std::string ExpertFlag = frame::FixedText(1);
  std::string Protocol = frame::FixedText(5);
  std::string CallInfoLine21 = frame::FixedText(10);
  int16_t PageLength = 0;
  int16_t MinutesUsed = 0;
  std::string Conferences = frame::FixedText(50);
  std::string EntryTime = frame::FixedText(5);
  int16_t Conference = 0;
  int32_t MessageNumber = 0;
  std::string LogonTime = frame::FixedText(5);
  int16_t CallInfoLine13 = 0;
  double CallInfoLine14 = 0;
  int16_t CallInfoLine24 = 0;
  std::string ExpirationDate = frame::FixedText(10);
};

// The door's drop-file fields, made (with their defaults) the first time they are asked for.
DropFileFields& DropFields(frame::Door& d);
// Read only: a door whose fields were never asked for has the defaults.
const DropFileFields& DropFields(const frame::Door& d);

}  // namespace door
