// A caller's line: a terminal device (real UART or pty) behind a descriptor.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/clock.h"
#include "platform/settings.h"

namespace platform {

struct LineFormat {
  int32_t speed = 2400;
  int parity = 0;  // 0 none, 1 odd, 2 even, 3 mark, 4 space
  int dataBits = 8;
  int stopBits = 1;
};

// Modem status bits as a UART reports them.
constexpr uint8_t kModemCarrier = 0x80;
constexpr uint8_t kModemRing = 0x40;
constexpr uint8_t kModemDsr = 0x20;
constexpr uint8_t kModemCts = 0x10;

// Why the device at path cannot carry a caller, found without opening it (opening a UART
// raises DTR): not there, not a terminal, or not open to this user for reading and writing.
// Empty when it looks usable.
std::string DeviceLineProblem(const std::string& path);

class SerialDevice {
 public:
  virtual ~SerialDevice() = default;
  virtual int Fd() const = 0;
  // Raw mode with the given format; DTR/RTS raised. False when the device refuses.
  virtual bool Configure(const LineFormat& format) = 0;
  // Non-blocking. Returns bytes read (0 = nothing waiting) or -1 when the far end is gone.
  virtual ssize_t Read(uint8_t* buf, size_t n) = 0;
  // Non-blocking. Returns bytes written (maybe fewer) or -1 when the far end is gone.
  virtual ssize_t Write(const uint8_t* buf, size_t n) = 0;
  // Modem status byte; carrier bit set while the stream is up on lines without modem signals.
  virtual uint8_t ModemStatus() = 0;
  // Wait until the kernel has sent what was written (tcdrain on a real line), bounded.
  virtual void Drain(int timeoutMs) = 0;
  // Stop/restart using the line (around the sysop's shell); input arriving meanwhile is discarded.
  virtual void Suspend() = 0;
  virtual void Resume() = 0;
  // Put back the settings found at open (without hanging up) and close.
  virtual void Restore() = 0;
  // True when the far end hanging up makes the descriptor ready (a pty, a socket, a pipe): a
  // wait then learns of it without asking. A line whose carrier is only known by reading the
  // modem lines (a UART with CLOCAL) answers false and is asked every second.
  virtual bool HangUpWakes() const { return false; }
  // True when bytes leave at the line's speed (a UART with modem lines): output queued ahead
  // of such a line reaches the caller long after a key asked it to stop.
  virtual bool PacedBySpeed() const { return false; }
  // The line takes writes far larger than a ring (a socket, standard output): held output may
  // queue more for it.
  virtual bool TakesLargeWrites() const { return false; }
  // A TCP socket handed over by the board: the caller's client speaks telnet on it.
  virtual bool IsSocket() const { return false; }
  // Why the last Configure failed, naming the line; empty when nothing failed.
  virtual std::string Problem() const { return {}; }
};

class SerialDeviceFactory {
 public:
  virtual ~SerialDeviceFactory() = default;
  // Port N is the device the settings name for it (SPLASH_COM<N>), else /dev/ttyS<N-1>.
  // nullptr when it cannot be opened or is not a terminal.
  virtual std::unique_ptr<SerialDevice> Open(int port) = 0;
  // The drop file names the caller's line itself ("fd:<n>", "-"): it wins over SPLASH_COM<N>.
  virtual void NameLine(int port, const std::string& name) { (void)port, (void)name; }
  // Why the last Open gave nothing, for the sysop: the line and the reason
  // ("/dev/ttyS1: no such device"); empty when the factory cannot tell.
  virtual std::string OpenProblem() const { return {}; }
  // Standard input or output is a line a board hands a caller over on: a terminal, a socket,
  // or what a SPLASH_COM<N>=- says is one.
  virtual bool StandardIoIsALine() const { return false; }
};

class TermiosDeviceFactory : public SerialDeviceFactory {
 public:
  TermiosDeviceFactory() = default;
  // The lines the settings name; the lines' drains wait by the clock.
  explicit TermiosDeviceFactory(Settings settings, Clock& clock = TheSystemClock())
      : settings_(std::move(settings)), clock_(&clock) {}
  std::unique_ptr<SerialDevice> Open(int port) override;
  void NameLine(int port, const std::string& name) override { named_[port] = name; }
  std::string OpenProblem() const override { return problem_; }
  // The lines drop files named ("-", "fd:<n>"), so main can tell whether stderr is one of them.
  std::vector<std::string> NamedLines() const {
    std::vector<std::string> names;
    for (const auto& [port, name] : named_) names.push_back(name);
    return names;
  }
  bool StandardIoIsALine() const override;

 private:
  Settings settings_;
  Clock* clock_ = &TheSystemClock();
  std::map<int, std::string> named_;
  std::string problem_;
};

}  // namespace platform
