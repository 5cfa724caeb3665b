// The caller's line as the driver sees it: telnet taken off a socket, and the caller's
// character set turned into the door's CP437 and back. Ring counts stay in door bytes.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "platform/serial_device.h"
#include "serial/charset_probe.h"
#include "serial/line_codec.h"
#include "serial/serial_driver.h"
#include "serial/telnet.h"
#include "text/utf8.h"

namespace serial {

// kAsk: no setting; an ANSI caller's terminal is asked before the first screen (CP437 until
// it answers otherwise).
enum class Charset { kCp437, kUtf8, kAsk };

// SPLASH_CHARSET's value: "utf8" or "utf-8" in any case mean UTF-8; unset or empty, ask the
// caller's terminal; anything else CP437.
Charset CharsetSetting(const char* value);

// What a line may owe beyond the ring: telnet answers and the rest of a split character. A
// client that asks for ever and never reads gets no more answers once this much waits.
constexpr size_t kMaxOwed = 4096;

class CodedLine : public platform::SerialDevice {
 public:
  // The clock times a line that takes none of what is owed: lost as a stalled ring is.
  CodedLine(std::unique_ptr<platform::SerialDevice> inner, bool telnet, Charset charset,
            const platform::Clock& clock);
  ~CodedLine() override;

  int Fd() const override { return inner_->Fd(); }
  bool IsSocket() const override { return inner_->IsSocket(); }
  // While answers wait for a line that takes nothing, only asking tells when it is lost: the
  // waits then look once a second, and each look hands on what the line takes by then.
  bool HangUpWakes() const override { return inner_->HangUpWakes() && (!telnet_ || owed_.empty()); }
  bool PacedBySpeed() const override { return inner_->PacedBySpeed(); }
  bool TakesLargeWrites() const override { return inner_->TakesLargeWrites(); }
  std::string Problem() const override { return inner_->Problem(); }
  bool Configure(const platform::LineFormat& format) override;
  ssize_t Read(uint8_t* buf, size_t n) override;
  ssize_t Write(const uint8_t* buf, size_t n) override;
  uint8_t ModemStatus() override;
  void Drain(int timeoutMs) override;
  void Suspend() override { inner_->Suspend(); }
  void Resume() override {
    inner_->Resume();
    stalledSinceMs_ = -1;  // nothing was offered to the line meanwhile
  }
  void Restore() override;

  bool Telnet() const { return telnet_; }
  Charset CallerCharset() const { return charset_; }
  size_t Owed() const { return owed_.size(); }

  // The caller's terminal asked for its character set (a line opened with kAsk only): the
  // probe goes out now, and reads take the terminal's reports out of the caller's bytes.
  bool BeginCharsetProbe();
  bool CharsetProbeAnswered() const { return probe_ && ProbeAnswered(*probe_); }
  // The answer (CP437 without one) becomes the line's character set, the probe is wiped, and
  // what a report under way held is read next. True when something is left to read.
  bool EndCharsetProbe();

 private:
  // The door bytes of what the probe left: decoded from UTF-8 when that is the caller's set.
  ssize_t GiveOut(std::string& data, uint8_t* buf);
  // Sends what is owed from earlier (a split character, telnet answers). False while some is
  // left; a telnet line that took none of it for as long as the lost-line rule allows is gone
  // (a paced line is left to the ring's own rule).
  bool FlushOwed();
  void SetCharset(Charset charset);

  std::unique_ptr<platform::SerialDevice> inner_;
  const platform::Clock& clock_;
  int32_t speed_ = 2400;
  int64_t stalledSinceMs_ = -1;  // since when something has been owed
  bool telnet_;
  Charset charset_;
  bool greeted_ = false;
  bool gone_ = false;
  // The wire form of each door byte: at most a CP437 character in UTF-8 (3 bytes) with every
  // byte doubled for telnet. Kept in the object (2 KiB), not as 256 strings (8 KiB).
  struct Encoded {
    uint8_t size = 0;
    char bytes[7];
  };
  std::array<Encoded, 256> encoded_;
  std::array<bool, 256> same_{};  // the wire form is the byte itself
  int onlyChanged_ = -2;          // the one byte whose wire form differs (IAC), -1 none, -2 several
  std::string wire_;              // kept between writes: no allocation per write
  std::vector<size_t> endOf_;
  std::string owed_;
  TelnetDecoder telnetIn_;
  text::Utf8Decoder utf8In_{text::Unknown::kDrop};
  bool mayAsk_ = false;
  std::optional<CharsetProbe> probe_;
  std::string leftover_;  // caller bytes read before the probe ended, given out first
  std::string ahead_;     // keys past the probe that a read had no room for, given out next
};

// Wraps the machine's factory: every line it opens gets telnet when it is a socket and the
// character set of the setting; a plain line in CP437 is handed through untouched.
class CallerLineFactory : public platform::SerialDeviceFactory {
 public:
  CallerLineFactory(platform::SerialDeviceFactory& inner, Charset charset, const platform::Clock& clock)
      : inner_(inner), charset_(charset), clock_(clock) {}
  std::unique_ptr<platform::SerialDevice> Open(int port) override;
  std::string OpenProblem() const override { return inner_.OpenProblem(); }
  void NameLine(int port, const std::string& name) override { inner_.NameLine(port, name); }
  bool StandardIoIsALine() const override { return inner_.StandardIoIsALine(); }

 private:
  platform::SerialDeviceFactory& inner_;
  Charset charset_;
  const platform::Clock& clock_;
};

// The probe on the port's line, through the driver: false when the line was not opened to
// ask (a setting, a local call) or is not open.
bool ComBeginCharsetProbe(Driver& d, int port);
bool ComCharsetProbeAnswered(const Driver& d, int port);
// Ends the probe and gives the character set the line now speaks.
Charset ComEndCharsetProbe(Driver& d, int port);

}  // namespace serial
