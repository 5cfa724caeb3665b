#include "door/drop_file_rules.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "frame/door.h"
#include "door/open_serial_port.h"
#include "frame/exit_status.h"
#include "line/time_accounting.h"
#include "output/output_primitives.h"
#include "platform/files.h"

namespace door {

void SplitUserName(frame::Door& d) {
  auto p = d.st.UserName.find(' ');
  if (p == std::string::npos) {
    d.st.UserFirstName = d.st.UserName;
    return;
  }
  d.st.UserFirstName = d.st.UserName.substr(0, p);
  d.st.UserLastName = d.st.UserName.substr(p + 1);
}

void DropFilePresenceTest(frame::Door& d) {
  if (platform::FileExists(d.st.DropFilePath)) return;
  std::string message = "Could not find ( " + d.st.DropFilePath + " )!";
  output::LocalColour(d, 12, 0);
  output::LocalPrint(d, message, 1);
  throw frame::ProgramEnd{frame::kExitDropFile, message};
}

void CompleteDoorState(frame::Door& d, void (*readerDefaults)(frame::Door&)) {
  if (d.st.BaudRate != 1) {
    OpenSerialPort(d, d.IrqOption, d.AddrOption);
    d.startedRemote = true;
  }
  line::StartTimeAccount(d, d.st.DropMinutesLeft);
  if (readerDefaults) readerDefaults(d);
  d.st.ForeColour = 7;
}

namespace {

// The shortest %g form with at most maxDigits significant digits that reads back as the
// same value (as a float for reals, so 0.1f gives "0.1" and not its double expansion).
std::string ShortestDecimal(double magnitude, bool isDouble) {
  int maxDigits = isDouble ? 16 : 7;
  char buf[64];
  for (int digits = 1; digits <= maxDigits; ++digits) {
    std::snprintf(buf, sizeof buf, "%.*g", digits, magnitude);
    double back = std::strtod(buf, nullptr);
    bool same = isDouble ? back == magnitude : static_cast<float>(back) == static_cast<float>(magnitude);
    if (same) break;
  }
  std::string text = buf;
  // Exponent form as the board's own programs print it: 1E+10, 1E-05.
  if (size_t e = text.find('e'); e != std::string::npos) text[e] = 'E';
  if (text.starts_with("0.")) text.erase(0, 1);
  return text;
}

}  // namespace

std::string NumberText(double value, bool isDouble, std::string_view lineEnd) {
  if (!std::isfinite(value)) value = 0;
  if (!isDouble) value = static_cast<float>(value);
  std::string text = value < 0 ? "-" : " ";
  double magnitude = std::fabs(value);
  // Whole values keep every digit: a record number or byte count must come back exact.
  if (magnitude == std::floor(magnitude) && magnitude < 9007199254740992.0) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.0f", magnitude);
    text += buf;
  } else {
    text += ShortestDecimal(magnitude, isDouble);
  }
  text += ' ';
  text.append(lineEnd);
  return text;
}

}  // namespace door
