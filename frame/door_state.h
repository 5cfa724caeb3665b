// The one record shared by the door frame and the game.
#pragma once

#include <cstdint>
#include <string>

namespace frame {

// A fixed-width text: shorter values are blank-padded, longer ones cut.
// A field that was never assigned holds N NUL characters.
inline std::string FixedText(int width) { return std::string(static_cast<size_t>(width), '\0'); }
inline void AssignFixed(std::string& field, const std::string& value, int width) {
  field = value.substr(0, static_cast<size_t>(width));
  field.resize(static_cast<size_t>(width), ' ');
}

struct DoorState {
  // Board and configuration.
  std::string BoardName;
  std::string SysopName;
  int NetworkMode = 0;

  // Line and terminal.
  int32_t BaudRate = 0;
  int ComPort = 0;
  int NodeNumber = 0;
  int GraphicsMode = 0;

  // Time (whole minutes).
  int EndMinute = 0;
  int MinutesLeft = 0;
  int CreditMinutes = 0;
  std::string DoorStartTime;

  // Board status flags: -1 on, 0 off.
  int PrinterOn = 0;
  int PageBell = 0;
  int CallerAlarm = 0;
  int SysopNext = 0;
  int ExitToDos = 0;

  // Caller.
  std::string UserName;
  std::string UserFirstName;
  std::string City = FixedText(24);
  std::string DataPhone = FixedText(13);
  std::string HomePhone = FixedText(13);
  std::string LastDateOn = FixedText(20);
  std::string LastTimeOn = FixedText(5);
  int16_t SecurityLevel = 0;
  int16_t TimesOn = 0;
  int16_t Uploads = 0;
  int16_t Downloads = 0;
  double BytesLeft = 0;
  std::string ExpDate = FixedText(20);
  double DownloadBytes = 0;
  double UploadBytes = 0;
  double ByteLimit = 0;

  // Local screen and output state.
  int ForeColour = 7;
  int BackColour = 0;
  int InputColour = 0;
  int16_t CurrentWindow = 1;
  uint16_t VideoSegment = 0xB800;
  int CentreColumn = 0;
  int SkipEnterNewline = 0;

  // Texts and settings fixed by start-up or the game.
  std::string ProgramTitle;
  std::string ProgramVersion;
  std::string FileNotFoundText;
  int InactivitySeconds = 0;
  std::string ValidChars;
  std::string DefaultValidChars;
  std::string MenuUpKey;
  std::string MenuDownKey;
  std::string MenuScrollHint;
  std::string MenuNumberHint;
};

}  // namespace frame
