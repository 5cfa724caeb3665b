#include "door/open_serial_port.h"

#include <cctype>
#include <string>

#include "door/drop_file_fields.h"
#include "frame/door.h"
#include "frame/exit_status.h"
#include "output/output_primitives.h"
#include "serial/serial_driver.h"

namespace door {
namespace {

// The numeric value of an option text as BASIC's VAL read it: leading blanks skipped, an
// optional sign, then decimal digits, or "&H" and hex digits; reading stops at the first
// other character, and a text with no number gives 0.
int OptionValue(const std::string& text, size_t from) {
  size_t i = from;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  int base = 10;
  bool negative = false;
  if (i + 1 < text.size() && text[i] == '&' && (text[i + 1] == 'H' || text[i + 1] == 'h')) {
    base = 16;
    i += 2;
  } else if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
    negative = text[i] == '-';
    ++i;
  }
  long long value = 0;
  for (; i < text.size(); ++i) {
    auto c = static_cast<unsigned char>(text[i]);
    int digit;
    if (std::isdigit(c)) {
      digit = c - '0';
    } else if (base == 16 && std::isxdigit(c)) {
      digit = std::toupper(c) - 'A' + 10;
    } else {
      break;
    }
    // Absurd lengths stop growing instead of overflowing; such a value is refused later.
    if (value < 0x7FFFFFFF) value = value * base + digit;
  }
  if (value > 0x7FFFFFFF) value = 0x7FFFFFFF;
  return static_cast<int>(negative ? -value : value);
}

// The code alone says only that the line is not there; the sysop needs which line and why,
// in a second line.
[[noreturn]] void OpeningFailure(frame::Door& d, int rc) {
  std::string message = "Error " + std::to_string(rc) + " opening comm port";
  if (rc != serial::kNoUart) frame::EndWithMessage(d, frame::kExitPort, message);
  std::string port = "COM" + std::to_string(d.st.ComPort);
  const std::string& why = d.com.problem;
  std::string reason = why.empty() ? port + " gave no reason" : port + " is " + why;
  frame::EndWithLines(d, frame::kExitPort, {{message, 12}, {reason, 12}});
}

}  // namespace

void OpenSerialPort(frame::Door& d, const std::string& irqOption, const std::string& addrOption) {
  // The options keep their keywords: "IRQ=" is four characters, "ADDR=" five.
  int irq = irqOption.empty() ? 0 : OptionValue(irqOption, 4);
  int address = addrOption.empty() ? 0 : OptionValue(addrOption, 5);
  if (irq != 0 && address != 0) {
    if (serial::ComSetResources(d.com, d.st.ComPort, address, irq) != serial::kOk)
      frame::EndWithLines(d, frame::kExitPort, {{"Not able to set new IRQ and Address", -1}});
  }

  int parity = 0, stopBits = 0, dataBits = 0;
  if (DropFields(d).DataBits == 7) {
    parity = 2;
    stopBits = 1;
    dataBits = 7;
  } else if (DropFields(d).DataBits == 8) {
    parity = 0;
    stopBits = 1;
    dataBits = 8;
  }
  int rc = serial::ComOpen(d.com, d.st.ComPort, d.st.BaudRate, parity, stopBits, dataBits);
  if (rc != serial::kOk) {
    OpeningFailure(d, rc);
  }
  d.startedRemote = true;
}

}  // namespace door
