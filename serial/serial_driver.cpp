#include "serial/serial_driver.h"

#include <algorithm>
#include <cstring>

#include "platform/signals.h"

namespace serial {
namespace {

constexpr std::array<int32_t, 18> kSpeeds = {50,   75,   110,  134,  150,   300,   600,   1200,  1800,
                                             2000, 2400, 4800, 9600, 14400, 19200, 38400, 57600, 115200};

// Port table defaults, index 1..16.
constexpr std::array<int, kPortCount + 1> kDefaultAddress = {0,     0x3F8, 0x2F8, 0x3E8, 0x2E8, 0x3F8,
                                                             0x2F8, 0x3E8, 0x2E8, 0x3F8, 0x3F8, 0x3F8,
                                                             0x3F8, 0x3F8, 0x3F8, 0x3F8, 0x3F8};
constexpr std::array<int, kPortCount + 1> kDefaultIrq = {0, 4, 3, 4, 3, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4};

// PS/2 machines moved ports 3 to 8.
constexpr std::array<int, 6> kPs2Address = {0x3220, 0x3228, 0x4220, 0x4228, 0x5220, 0x5228};

// A flood of input must not keep one service pass busy for ever; what is left waits
// in the kernel for the next pass.
constexpr int kMaxReadsPerPass = 16;

// Longest wait at closing for the kernel to send what it still holds.
constexpr int kCloseDrainMs = 2000;

bool PortInRange(int port) { return port >= 1 && port <= kPortCount; }

// Modem status as a UART keeps it: the four lines in the high nibble, their change flags
// (carrier, ring trailing edge, data set ready, clear to send) in the low nibble.
uint8_t WithChangeFlags(uint8_t before, uint8_t now) {
  now &= 0xF0;
  uint8_t changed = (before ^ now) & 0xF0;
  uint8_t flags = 0;
  if (changed & platform::kModemCarrier) flags |= 0x08;
  if ((before & platform::kModemRing) && !(now & platform::kModemRing)) flags |= 0x04;
  if (changed & platform::kModemDsr) flags |= 0x02;
  if (changed & platform::kModemCts) flags |= 0x01;
  return now | flags;
}

void EmptyRing(Ring& r) {
  r.large.reset();
  r.size = kRingSize;
  r.readPos = r.writePos = r.count = 0;
}

// Held output for a line that takes large writes may run further ahead before it waits: its
// transmit ring may grow to kLargeRingSize. ComSend grows it; ComTransmitRoom counts on it.
bool MayGrow(const Driver& d, const Slot& s) {
  return d.holdDepth > 0 && !s.tx.large && s.device && s.device->TakesLargeWrites();
}

// The ring moves to the large storage, its bytes first in it.
void GrowRing(Ring& r) {
  auto large = std::make_unique_for_overwrite<uint8_t[]>(kLargeRingSize);
  int first = std::min(r.count, r.size - r.readPos);
  std::memcpy(large.get(), r.Data() + r.readPos, static_cast<size_t>(first));
  std::memcpy(large.get() + first, r.Data(), static_cast<size_t>(r.count - first));
  r.large = std::move(large);
  r.size = kLargeRingSize;
  r.readPos = 0;
  r.writePos = r.count % r.size;
}

// Once output is no longer held and the line took everything, the large storage goes.
void ShrinkRing(const Driver& d, Ring& r) {
  if (d.holdDepth == 0 && r.large && r.count == 0) EmptyRing(r);
}

void RefreshModemStatus(Slot& s) {
  uint8_t now = s.device->ModemStatus();
  // A failed read or write, or a hang-up signal, is a lost carrier whatever the lines say.
  if (s.hungUp || platform::HangupPending()) now &= static_cast<uint8_t>(~platform::kModemCarrier);
  s.modemStatus = WithChangeFlags(s.modemStatus, now);
}

// A line whose hang-up makes its descriptor ready is asked only when the last wait saw the
// descriptor ready, or none has told yet: quiet then means the far end was still there, and
// the carrier test on every print costs no system call. Modem lines are asked every time.
bool AskModemLines(const Slot& s) {
  if (!s.device->HangUpWakes() || s.device->Fd() < 0) return true;
  return platform::MayRead(s.ready);
}

void Transmit(Slot& s) {
  // A line that took less than offered is tried again once a wait saw it writable (or none
  // has told): every try before that fails and costs system calls.
  if (s.writeBlocked && s.device->Fd() >= 0 && s.ready != platform::kReadyUnknown && !(s.ready & POLLOUT))
    return;
  s.writeBlocked = false;
  while (s.tx.count > 0) {
    int chunk = std::min(s.tx.count, s.tx.size - s.tx.readPos);
    ssize_t n = s.device->Write(s.tx.Data() + s.tx.readPos, static_cast<size_t>(chunk));
    if (n < 0) {
      s.hungUp = true;
      return;
    }
    if (n == 0) {  // the line takes nothing more now; poll says when it does
      s.writeBlocked = true;
      return;
    }
    s.tx.readPos = (s.tx.readPos + static_cast<int>(n)) % s.tx.size;
    s.tx.count -= static_cast<int>(n);
    s.transmitted += static_cast<int>(n);
    // An empty ring starts again at its beginning, so the next write is one piece.
    if (s.tx.count == 0) s.tx.readPos = s.tx.writePos = 0;
    if (n < chunk) {
      s.writeBlocked = true;
      return;
    }
  }
}

// Reads only when the device can have input: the last wait saw it readable (or hung up),
// or no wait has told yet. Most passes between two waits then cost no system call.
void Receive(Slot& s) {
  bool polled = s.device->Fd() >= 0 && s.ready != platform::kReadyUnknown;
  if (polled && !platform::MayRead(s.ready)) return;
  for (int pass = 0; pass < kMaxReadsPerPass; ++pass) {
    ssize_t n;
    size_t want;
    if (s.rx.count < kRingSize) {
      want = static_cast<size_t>(std::min(kRingSize - s.rx.count, kRingSize - s.rx.writePos));
      n = s.device->Read(s.rx.data.get() + s.rx.writePos, want);
      if (n > 0) {
        s.rx.writePos = (s.rx.writePos + static_cast<int>(n)) % kRingSize;
        s.rx.count += static_cast<int>(n);
      }
    } else {
      // A full ring drops what arrives until the door reads; the bytes are still taken from
      // the device, or every wait would wake at once for them.
      std::array<uint8_t, 1024> scratch;
      want = scratch.size();
      n = s.device->Read(scratch.data(), want);
    }
    if (n < 0) {
      s.hungUp = true;
      return;
    }
    // Less than asked for: the kernel holds nothing more until the next wait says otherwise.
    if (static_cast<size_t>(n) < want) {
      if (polled) s.ready = 0;
      return;
    }
  }
}

// The modem lines are read only when asked for (ComModemStatus): nothing else looks at
// them, and on every pass they would cost system calls per byte the door moves.
void ServiceSlot(Slot& s) {
  if (!s.initialised || s.suspended || !s.device) return;
  if (!s.hungUp) Transmit(s);
  if (!s.hungUp) Receive(s);
}

// Calls other than the service pass and ComFlush push the transmit ring only while output is
// not held: held output goes to the line in large writes.
void ServiceTransmit(const Driver& d, Slot& s) {
  if (d.holdDepth > 0) return;
  if (!s.initialised || s.suspended || !s.device) return;
  if (!s.hungUp) Transmit(s);
}

void ServiceReceive(Driver& d, Slot& s) {
  if (!s.initialised || s.suspended || !s.device) return;
  ServiceTransmit(d, s);
  if (!s.hungUp) Receive(s);
}

// What the ring still holds goes to the line, bounded: at closing, before the shell, at exit.
platform::Waiter& SystemWaiter() {
  static platform::PollWaiter waiter;
  return waiter;
}

void DrainRing(Driver& d, Slot& s, int timeoutMs) {
  if (!s.initialised || s.suspended || !s.device) return;
  int64_t deadline = d.clock.MonotonicMs() + timeoutMs;
  for (;;) {
    if (!s.hungUp) Transmit(s);
    if (s.hungUp || s.tx.count == 0 || s.device->Fd() < 0) return;
    int64_t left = deadline - d.clock.MonotonicMs();
    if (left <= 0) return;
    d.waiter.Wait({platform::WaitFd{s.device->Fd(), false, true}},
                  static_cast<int>(std::min<int64_t>(left, 50)));
    s.ready = platform::kReadyUnknown;  // this poll told only of one side
  }
}

// The slot of a port: an assigned one, or the next free one once the port's device opens
// (the device answering is what a UART answering at its address was).
int FindSlot(Driver& d, int port, Slot*& out) {
  out = nullptr;
  if (!PortInRange(port)) return kBadPort;
  // One-time initialisation. The exit clean-up is the Driver's destructor. There is no BIOS
  // model byte to detect a PS/2 machine and no BIOS list of port addresses on this platform:
  // the port table stays as defaults and ComSetResources/ComUsePs2Ports left it.
  d.initialised = true;
  for (Slot& s : d.slots)
    if (s.port == port) {
      out = &s;
      return kOk;
    }
  Slot* freeSlot = nullptr;
  for (Slot& s : d.slots)
    if (s.port == 0) {
      freeSlot = &s;
      break;
    }
  if (!freeSlot) return kNoSlot;
  std::unique_ptr<platform::SerialDevice> device = d.factory.Open(port);
  if (!device) {
    d.problem = d.factory.OpenProblem();
    return kNoUart;
  }
  *freeSlot = Slot{};
  freeSlot->rx.data = std::make_unique_for_overwrite<uint8_t[]>(kRingSize);
  freeSlot->tx.data = std::make_unique_for_overwrite<uint8_t[]>(kRingSize);
  freeSlot->port = port;
  freeSlot->base = d.address[port];
  freeSlot->irq = d.irq[port];
  freeSlot->device = std::move(device);
  out = freeSlot;
  return kOk;
}

// The slot of an open port, or the error to report.
int OpenSlot(Driver& d, int port, Slot*& out) {
  int rc = FindSlot(d, port, out);
  if (rc != kOk) return rc;
  if (!out->initialised) return kNotOpen;
  return kOk;
}

// Runs f on the slot of an open port; the error to report otherwise.
template <class F>
int OnOpenSlot(Driver& d, int port, F&& f) {
  Slot* s = nullptr;
  if (int rc = OpenSlot(d, port, s); rc != kOk) return rc;
  return f(*s);
}

const Slot* LookSlot(const Driver& d, int port) {
  for (const Slot& s : d.slots)
    if (port != 0 && s.port == port) return &s;
  return nullptr;
}

void RestoreDevice(Slot& s) noexcept {
  if (s.device) s.device->Restore();
  s.device.reset();
  s.initialised = false;
  s.suspended = false;
}

}  // namespace

Driver::Driver(platform::SerialDeviceFactory& f) : Driver(f, platform::TheSystemClock(), SystemWaiter()) {}

Driver::Driver(platform::SerialDeviceFactory& f, platform::Clock& c, platform::Waiter& w)
    : factory(f), clock(c), waiter(w), address(kDefaultAddress), irq(kDefaultIrq) {}

Driver::~Driver() { ComShutdown(*this); }

int SpeedDivisor(int32_t speed) {
  for (int32_t s : kSpeeds)
    if (s == speed) return static_cast<int>(115200 / speed);
  return 0;
}

int ComSetResources(Driver& d, int port, int address, int irq) {
  if (!PortInRange(port)) return kBadPort;
  if (irq < 0 || irq > 15) return kBadIrq;
  d.address[port] = address;
  d.irq[port] = irq;
  return kOk;
}

int ComUsePs2Ports(Driver& d) {
  for (int port = 3; port <= 8; ++port) d.address[port] = kPs2Address[port - 3];
  for (int port = 2; port <= kPortCount; ++port) d.irq[port] = 3;
  return kOk;
}

int ComOpen(Driver& d, int port, int32_t speed, int parity, int stopBits, int dataBits) {
  Slot* s;
  int rc = FindSlot(d, port, s);
  if (rc != kOk) return rc;
  // A port closed earlier gave its device back, and a hung-up line is dead until opened
  // afresh; either answers again or it is not there.
  if (s->device && s->hungUp) RestoreDevice(*s);
  if (!s->device) {
    s->device = d.factory.Open(port);
    if (!s->device) {
      d.problem = d.factory.OpenProblem();
      return kNoUart;
    }
  }
  if (SpeedDivisor(speed) == 0) return kBadSpeed;
  if (parity < 0 || parity > 4) return kBadParity;
  if (stopBits != 1 && stopBits != 2) return kBadStopBits;
  if (dataBits < 5 || dataBits > 8) return kBadDataBits;

  platform::LineFormat format{speed, parity, dataBits, stopBits};
  if (s->suspended) s->device->Resume();
  s->suspended = false;
  if (!s->device->Configure(format)) {
    // A line that refuses the format is no usable line; leave it as it was found.
    d.problem = s->device->Problem();
    RestoreDevice(*s);
    return kNoUart;
  }
  s->format = format;
  s->divisor = SpeedDivisor(speed);
  s->hungUp = false;
  s->ready = platform::kReadyUnknown;
  s->writeBlocked = false;
  EmptyRing(s->rx);
  EmptyRing(s->tx);
  s->transmitted = 0;
  s->modemStatus = 0;
  RefreshModemStatus(*s);
  s->modemStatus &= 0xF0;  // nothing has changed yet
  s->initialised = true;
  return kOk;
}

int ComClose(Driver& d, int port) {
  return OnOpenSlot(d, port, [&](Slot& s) {
    // The ring and then the kernel's queue go out at the caller's speed before the found
    // settings return.
    int64_t start = d.clock.MonotonicMs();
    DrainRing(d, s, kCloseDrainMs);
    int left = static_cast<int>(std::max<int64_t>(kCloseDrainMs - (d.clock.MonotonicMs() - start), 0));
    if (!s.hungUp && !s.suspended) s.device->Drain(left);
    RestoreDevice(s);
    return kOk;
  });
}

int ComSend(Driver& d, int port, std::string_view text) {
  return OnOpenSlot(d, port, [&](Slot& s) {
    if (text.empty()) return kOk;
    Ring& tx = s.tx;
    if (static_cast<size_t>(tx.count) + text.size() > static_cast<size_t>(tx.size)) {
      if (!MayGrow(d, s) || static_cast<size_t>(tx.count) + text.size() > static_cast<size_t>(kLargeRingSize))
        return kNoRoom;
      GrowRing(tx);
    }
    size_t first = std::min(text.size(), static_cast<size_t>(tx.size - tx.writePos));
    std::memcpy(tx.Data() + tx.writePos, text.data(), first);
    std::memcpy(tx.Data(), text.data() + first, text.size() - first);
    tx.writePos =
        static_cast<int>((static_cast<size_t>(tx.writePos) + text.size()) % static_cast<size_t>(tx.size));
    s.tx.count += static_cast<int>(text.size());
    ServiceTransmit(d, s);  // start the transmitter, unless output is held
    return kOk;
  });
}

int ComRead(Driver& d, int port, int maxCount, std::string& out) {
  out.clear();
  return OnOpenSlot(d, port, [&](Slot& s) {
    ServiceReceive(d, s);
    int n = std::min({maxCount, kMaxRead, s.rx.count});
    if (n <= 0) return kOk;
    out.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
      out.push_back(static_cast<char>(s.rx.data[static_cast<size_t>(s.rx.readPos)]));
      s.rx.readPos = (s.rx.readPos + 1) % kRingSize;
    }
    s.rx.count -= n;
    return kOk;
  });
}

int ComReceivedCount(Driver& d, int port, int& count) {
  count = 0;
  return OnOpenSlot(d, port, [&](Slot& s) {
    ServiceReceive(d, s);
    count = s.rx.count;
    return kOk;
  });
}

int ComTransmitStatus(Driver& d, int port, int& transmitted, int& waiting) {
  transmitted = waiting = 0;
  return OnOpenSlot(d, port, [&](Slot& s) {
    ServiceTransmit(d, s);
    transmitted = s.transmitted;
    s.transmitted = 0;
    waiting = s.tx.count;
    ShrinkRing(d, s.tx);
    return kOk;
  });
}

int ComTransmitCapacity(const Driver& d, int port) {
  const Slot* s = LookSlot(d, port);
  return s ? s->tx.size : kRingSize;
}

int ComTransmitRoom(const Driver& d, int port) {
  const Slot* s = LookSlot(d, port);
  if (!s || !s->initialised) return 0;
  return (MayGrow(d, *s) ? kLargeRingSize : s->tx.size) - s->tx.count;
}

int ComModemStatus(Driver& d, int port, uint8_t& status) {
  status = 0;
  return OnOpenSlot(d, port, [&](Slot& s) {
    ServiceTransmit(d, s);
    if (!s.suspended && (s.hungUp || AskModemLines(s))) RefreshModemStatus(s);
    status = s.modemStatus;
    return kOk;
  });
}

int ComSuspend(Driver& d, int port) {
  return OnOpenSlot(d, port, [&](Slot& s) {
    // What the door queued before the shell reaches the caller first.
    DrainRing(d, s, kCloseDrainMs);
    if (!s.suspended) s.device->Suspend();
    s.suspended = true;
    return kOk;
  });
}

int ComResume(Driver& d, int port) {
  return OnOpenSlot(d, port, [&](Slot& s) {
    if (s.suspended) s.device->Resume();
    s.suspended = false;
    ServiceSlot(s);
    return kOk;
  });
}

bool ComLineUp(const Driver& d, int port) {
  const Slot* s = LookSlot(d, port);
  return s && s->initialised && s->device && !s->hungUp;
}

void ComHoldOutput(Driver& d) { ++d.holdDepth; }

void ComReleaseOutput(Driver& d) {
  if (d.holdDepth > 0) --d.holdDepth;
  if (d.holdDepth > 0) return;
  for (Slot& s : d.slots) {
    ServiceTransmit(d, s);
    ShrinkRing(d, s.tx);
  }
}

int ComFlush(Driver& d, int port) {
  return OnOpenSlot(d, port, [&](Slot& s) {
    if (!s.suspended && s.device && !s.hungUp) Transmit(s);
    return kOk;
  });
}

void ComService(Driver& d) {
  for (Slot& s : d.slots) ServiceSlot(s);
}

void ComWaitFds(const Driver& d, std::vector<platform::WaitFd>& fds) {
  for (const Slot& s : d.slots) {
    // A hung-up or suspended line would report ready for ever without being serviced.
    if (!s.initialised || s.suspended || s.hungUp || !s.device || s.device->Fd() < 0) continue;
    fds.push_back({s.device->Fd(), true, s.tx.count > 0, &s.ready});
  }
}

bool ComReceiveWaiting(const Driver& d, int port) {
  const Slot* s = LookSlot(d, port);
  return s && s->initialised && s->rx.count > 0;
}

bool ComQuiet(const Driver& d, int port) {
  if (d.holdDepth == 0) return false;  // else every look pushes the transmitter on
  const Slot* s = LookSlot(d, port);
  return s && s->initialised && !s->suspended && !s->hungUp && s->device && s->rx.count == 0 &&
         (s->modemStatus & platform::kModemCarrier) != 0 && s->device->HangUpWakes() &&
         s->device->Fd() >= 0 && s->ready != platform::kReadyUnknown && !platform::MayRead(s->ready);
}

bool ComLinePaced(const Driver& d, int port) {
  const Slot* s = LookSlot(d, port);
  return s && s->initialised && s->device && s->device->PacedBySpeed();
}

bool ComCarrierNeedsAsking(const Driver& d) {
  for (const Slot& s : d.slots)
    if (s.initialised && !s.hungUp && s.device && !s.device->HangUpWakes()) return true;
  return false;
}

void ComShutdown(Driver& d) noexcept {
  for (Slot& s : d.slots) {
    // Whatever ends the program, what was queued for the caller is offered to the line once.
    if (s.initialised && !s.suspended && s.device && !s.hungUp) Transmit(s);
    RestoreDevice(s);
    s = Slot{};
  }
  d.initialised = false;
}

}  // namespace serial
