// What output/ is handed instead of the whole door: the two windows and their colours, the
// caller's line, the caller's minutes, and the door's fields the status line, the macros and
// the chat greeting show. Built once, with the door.
#pragma once

#include <cstdint>
#include <string>

#include "console/windows.h"
#include "frame/link.h"
#include "platform/video_buffer.h"

namespace frame {

struct DoorState;

// Read only: the door's fields the status line, the macros and the chat greeting show, and
// nothing else of the door's record.
struct Shown {
  explicit Shown(const DoorState& s);
  // The line, the node and the minutes (the status line).
  const int32_t& BaudRate;
  const int& NodeNumber;
  const int& NetworkMode;
  const int& GraphicsMode;
  const int& MinutesLeft;
  const std::string& DoorStartTime;
  // The board's status flags (-1 on, 0 off).
  const int& PrinterOn;
  const int& PageBell;
  const int& CallerAlarm;
  const int& SysopNext;
  const int& ExitToDos;
  // The board and the program (the status line, the macros, the chat greeting).
  const std::string& BoardName;
  const std::string& SysopName;
  const std::string& ProgramTitle;
  const std::string& ProgramVersion;
  // The caller as the macros show them.
  const std::string& UserName;
  const std::string& UserFirstName;
  const std::string& City;
  const std::string& DataPhone;
  const std::string& HomePhone;
  const std::string& LastDateOn;
  const std::string& LastTimeOn;
  const std::string& ExpDate;
  const int16_t& SecurityLevel;
  const int16_t& TimesOn;
  const int16_t& Uploads;
  const int16_t& Downloads;
  const double& BytesLeft;
  const double& DownloadBytes;
  const double& UploadBytes;
  const double& ByteLimit;
  // The local screen memory's segment, in the header of the screen the sysop saves.
  const uint16_t& VideoSegment;
};

// The pause prompts markup hands back (@MORE@, @WAIT@): start-up installs the readers' own.
struct Pauses {
  void (*more)(void* door) = nullptr;
  void (*anyKey)(void* door) = nullptr;
  void* door = nullptr;
  void More() const;
  void AnyKey() const;
};

struct Screen {
  Link& link;
  const Minutes& minutes;
  console::Windows& win;
  platform::VideoBuffer& video;
  int16_t& CurrentWindow;
  int& ForeColour;
  int& BackColour;
  const int& InputColour;
  int& CentreColumn;
  const int& GraphicsMode;
  const int& PageBell;
  // Read only: the caller and the board as the status line and the macros show them.
  const Shown shown;
  Pauses pauses;
};

}  // namespace frame
