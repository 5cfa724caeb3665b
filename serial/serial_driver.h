// The serial driver: port table, two slots, 8192-byte rings each way, over platform devices.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "platform/serial_device.h"
#include "platform/waiter.h"

namespace serial {

constexpr int kRingSize = 8192;
// What a line that takes large writes (a socket, standard output) may have queued while output
// is held: a display goes to it in writes of up to this, where a ring's worth would take 16.
constexpr int kLargeRingSize = 128 * 1024;
constexpr int kMaxRead = 1024;
constexpr int kPortCount = 16;
// Slack on top of the time queued bytes need at the line's speed before a line that takes
// none of them counts as a lost carrier.
constexpr int kLostLineGraceMs = 5000;

// Error codes.
constexpr int kOk = 0;
constexpr int kBadPort = -1;
constexpr int kBadSpeed = -2;
constexpr int kBadParity = -3;
constexpr int kBadStopBits = -4;
constexpr int kBadDataBits = -5;
constexpr int kNotOpen = -7;
constexpr int kNoRoom = -8;
constexpr int kNoUart = -9;
constexpr int kBadIrq = -14;
constexpr int kNoSlot = -26;

struct Ring {
  // kRingSize bytes, allocated when the slot is taken and never cleared (only the bytes between
  // readPos and writePos are ever read): a slot nobody uses costs no memory.
  std::unique_ptr<uint8_t[]> data;
  // The transmit ring of a line that takes large writes grows to kLargeRingSize while held
  // output fills it, and shrinks back once it is empty and released: an idle node keeps none.
  std::unique_ptr<uint8_t[]> large;
  int size = kRingSize;
  int readPos = 0, writePos = 0, count = 0;
  uint8_t* Data() { return large ? large.get() : data.get(); }
};

struct Slot {
  int port = 0;           // 0 = free
  int base = 0, irq = 0;  // taken from the port table when the slot was assigned
  std::unique_ptr<platform::SerialDevice> device;
  platform::LineFormat format;
  int divisor = 0;  // what a UART would be programmed with; bookkeeping only
  Ring rx, tx;
  int transmitted = 0;
  uint8_t modemStatus = 0;
  bool initialised = false;
  bool suspended = false;
  bool hungUp = false;  // the far end went away: nothing more is read or written
  // What the last wait learnt of the device's descriptor: input is read only when it can be there.
  // Written by the waits (through the descriptor list), so kept even in a driver seen as const.
  mutable short ready = platform::kReadyUnknown;
  bool writeBlocked = false;  // the line took less than offered: wait for a wait to see it writable
};

struct Driver {
  explicit Driver(platform::SerialDeviceFactory& f);  // port table with its defaults, the system's clock
  // The drains (at closing, before the sysop's shell) read the clock and wait on the waiter.
  Driver(platform::SerialDeviceFactory& f, platform::Clock& clock, platform::Waiter& waiter);
  ~Driver();  // exit clean-up: every open line restored
  Driver(const Driver&) = delete;
  Driver& operator=(const Driver&) = delete;

  platform::SerialDeviceFactory& factory;
  platform::Clock& clock;
  platform::Waiter& waiter;
  std::array<int, kPortCount + 1> address{};  // index 1..16
  std::array<int, kPortCount + 1> irq{};
  bool initialised = false;
  // While above 0, ComSend only queues: the door runs ahead of the line by at most the ring,
  // and the ring goes to the line in large writes (ComFlush, a full ring, every service pass).
  int holdDepth = 0;
  std::array<Slot, 2> slots;
  // Why the last kNoUart: the line and the reason, as the device layer tells it.
  std::string problem;
};

// The speed table: 115200 / speed for a speed in it, 0 for any other speed.
int SpeedDivisor(int32_t speed);

[[nodiscard]] int ComSetResources(Driver& d, int port, int address, int irq);
[[nodiscard]] int ComUsePs2Ports(Driver& d);
[[nodiscard]] int ComOpen(Driver& d, int port, int32_t speed, int parity, int stopBits, int dataBits);
[[nodiscard]] int ComClose(Driver& d, int port);
[[nodiscard]] int ComSend(Driver& d, int port, std::string_view text);
[[nodiscard]] int ComRead(Driver& d, int port, int maxCount, std::string& out);
[[nodiscard]] int ComReceivedCount(Driver& d, int port, int& count);
[[nodiscard]] int ComTransmitStatus(Driver& d, int port, int& transmitted, int& waiting);
// How many bytes the port's transmit ring holds at most now (kRingSize unless it has grown).
int ComTransmitCapacity(const Driver& d, int port);
// The most one ComSend on the port would queue now without kNoRoom, the growth of a held
// large-writes line's ring included; 0 for a port that is not open.
int ComTransmitRoom(const Driver& d, int port);
// status: the eight modem status bits, bit 7 = carrier detect.
[[nodiscard]] int ComModemStatus(Driver& d, int port, uint8_t& status);
[[nodiscard]] int ComSuspend(Driver& d, int port);
[[nodiscard]] int ComResume(Driver& d, int port);

// True while the port is open and its far end has not gone (no failed read or write yet).
// Looks only; never assigns a slot or opens a device.
bool ComLineUp(const Driver& d, int port);

// Output held while a piece of output is made (nested); the last release hands the rings to
// the lines.
void ComHoldOutput(Driver& d);
void ComReleaseOutput(Driver& d);
// Hands what the transmit ring holds to the line now, as much as it takes without blocking.
[[nodiscard]] int ComFlush(Driver& d, int port);

// Moves bytes between the rings and the devices without blocking (what the interrupt service did).
void ComService(Driver& d);
// Descriptors a wait should block on: readable input, writable when transmit bytes wait. The
// wait reports back what was ready, so the next passes read only a device that has input.
void ComWaitFds(const Driver& d, std::vector<platform::WaitFd>& fds);
// Received bytes already in the port's receive ring (no device is read).
bool ComReceiveWaiting(const Driver& d, int port);
// Output held, the carrier up when last seen, nothing received, and the last wait saw nothing
// to read on a line whose hang-up would show there: asking the modem status or the received
// count now would change nothing and learn nothing new.
[[nodiscard]] bool ComQuiet(const Driver& d, int port);
// True when the port's line sends at its speed (a UART): output is then not queued ahead of it.
[[nodiscard]] bool ComLinePaced(const Driver& d, int port);
// A line up whose carrier can only be learnt by asking its modem lines.
bool ComCarrierNeedsAsking(const Driver& d);
// Exit clean-up: restore and close every open line.
void ComShutdown(Driver& d) noexcept;

}  // namespace serial
