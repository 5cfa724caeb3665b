#include "door/drop_file_rules.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "door/open_serial_port.h"
#include "files/paths.h"
#include "frame/door.h"
#include "frame/exit_status.h"
#include "line/time_accounting.h"
#include "output/output_primitives.h"
#include "text/basic_number.h"

namespace door {

void SplitUserName(frame::DoorState& s) {
  auto p = s.UserName.find(' ');
  if (p == std::string::npos) {
    s.UserFirstName = s.UserName;
    return;
  }
  s.UserFirstName = s.UserName.substr(0, p);
  s.UserLastName = s.UserName.substr(p + 1);
}

void DropFilePresenceTest(frame::Door& d) {
  if (files::FileExists(d.st.DropFilePath)) return;
  frame::EndWithMessage(d, frame::kExitDropFile, "Could not find ( " + d.st.DropFilePath + " )!");
}

void BeginDropFileRead(frame::Door& d) {
  d.st.DataBits = 8;
  d.st.SysopName = d.st.SysopFirstName + " " + d.st.SysopLastName;
  DropFilePresenceTest(d);
}

void CompleteDoorState(frame::Door& d, void (*readerDefaults)(frame::DoorState&)) {
  if (d.st.BaudRate != 1) {
    OpenSerialPort(d, d.IrqOption, d.AddrOption);
    d.startedRemote = true;
  }
  line::StartTimeAccount(d.minutes, d.st.DropMinutesLeft);
  if (readerDefaults) readerDefaults(d.st);
  d.st.ForeColour = 7;
}

std::string ReasonOnly(const std::string& why) {
  size_t colon = why.rfind(": ");
  return colon == std::string::npos ? why : why.substr(colon + 2);
}

std::string NumberText(double value, bool isDouble, std::string_view lineEnd) {
  // A real field holds what a float can: the number is written as the board will read it back.
  if (!isDouble && std::isfinite(value)) value = static_cast<float>(value);
  std::string text = text::BasicNumber(value, isDouble ? text::Digits::kDouble : text::Digits::kSingle);
  text += ' ';
  text.append(lineEnd);
  return text;
}

}  // namespace door
