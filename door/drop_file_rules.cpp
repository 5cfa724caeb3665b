#include "door/drop_file_rules.h"

#include <any>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "door/drop_file_fields.h"
#include "door/open_serial_port.h"
#include "files/paths.h"
#include "frame/door.h"
#include "frame/exit_status.h"
#include "line/time_accounting.h"
#include "output/output_primitives.h"
#include "text/basic_number.h"

namespace door {

DropFileFields& DropFields(frame::Door& d) {
  if (!d.dropFields.has_value()) d.dropFields.emplace<DropFileFields>();
  return *std::any_cast<DropFileFields>(&d.dropFields);
}

const DropFileFields& DropFields(const frame::Door& d) {
  static const DropFileFields kDefaults;
  const auto* own = std::any_cast<DropFileFields>(&d.dropFields);
  return own ? *own : kDefaults;
}

void SplitUserName(frame::DoorState& s, DropFileFields& own) {
  auto p = s.UserName.find(' ');
  if (p == std::string::npos) {
    s.UserFirstName = s.UserName;
    return;
  }
  s.UserFirstName = s.UserName.substr(0, p);
  own.UserLastName = s.UserName.substr(p + 1);
}

void DropFilePresenceTest(frame::Door& d) {
  if (files::FileExists(DropFields(d).DropFilePath)) return;
  frame::EndWithMessage(d, frame::kExitDropFile, "Could not find ( " + DropFields(d).DropFilePath + " )!");
}

void BeginDropFileRead(frame::Door& d) {
  DropFields(d).DataBits = 8;
  d.st.SysopName = DropFields(d).SysopFirstName + " " + DropFields(d).SysopLastName;
  DropFilePresenceTest(d);
}

void CompleteDoorState(frame::Door& d, void (*readerDefaults)(frame::DoorState&, DropFileFields&)) {
  if (d.st.BaudRate != 1) {
    OpenSerialPort(d, d.IrqOption, d.AddrOption);
    d.startedRemote = true;
  }
  line::StartTimeAccount(d.minutes, DropFields(d).DropMinutesLeft);
  if (readerDefaults) readerDefaults(d.st, DropFields(d));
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
