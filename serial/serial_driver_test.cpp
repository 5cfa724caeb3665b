#include "serial/serial_driver.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/platform_fakes.h"

namespace serial {
namespace {

using testing_support::FakeClock;
using testing_support::FakeLine;
using testing_support::FakeSerialFactory;

struct Rig {
  FakeClock clock;
  FakeSerialFactory lines{clock};
  Driver com{lines};

  std::shared_ptr<FakeLine> Open(int port, int32_t speed = 2400) {
    auto line = lines.AddLine(port);
    EXPECT_EQ(ComOpen(com, port, speed, 0, 1, 8), kOk);
    return line;
  }
  int Waiting(int port) {
    int sent = 0, waiting = 0;
    EXPECT_EQ(ComTransmitStatus(com, port, sent, waiting), kOk);
    return waiting;
  }
  std::string Read(int port, int max) {
    std::string out;
    EXPECT_EQ(ComRead(com, port, max, out), kOk);
    return out;
  }
};

std::string Bytes(int n, int seed = 0) {
  std::string s;
  for (int i = 0; i < n; ++i) s.push_back(static_cast<char>((i * 7 + seed) % 251));
  return s;
}

TEST(SerialDriver, SpeedTableDivisors) {
  struct Case {
    int32_t speed;
    int divisor;
  } cases[] = {{50, 2304},  {134, 859}, {2400, 48}, {14400, 8},  {38400, 3}, {57600, 2},
               {115200, 1}, {0, 0},     {2401, 0},  {230400, 0}, {-2400, 0}};
  for (const auto& c : cases) EXPECT_EQ(SpeedDivisor(c.speed), c.divisor) << c.speed;
}

TEST(SerialDriver, FastSpeedsOpenWithTheirDivisors) {
  Rig r;
  auto line = r.Open(1, 57600);
  r.Open(2, 115200);
  EXPECT_EQ(r.com.slots[0].divisor, 2);
  EXPECT_EQ(r.com.slots[1].divisor, 1);
  EXPECT_EQ(line->format.speed, 57600);
  EXPECT_TRUE(line->configured);
}

// Each case breaks one more rule than the next check would catch, so only the right order passes.
TEST(SerialDriver, OpenReportsErrorsInOrder) {
  struct Case {
    const char* name;
    int port;
    int32_t speed;
    int parity, stop, data;
    int expected;
  } cases[] = {
      {"port 0 before anything", 0, 0, 9, 9, 9, kBadPort},
      {"port 17 before anything", 17, 0, 9, 9, 9, kBadPort},
      {"missing device before the speed", 4, 0, 9, 9, 9, kNoUart},
      {"speed 0 before parity", 3, 0, 9, 9, 9, kBadSpeed},
      {"speed off the table", 3, 2401, 0, 1, 8, kBadSpeed},
      {"parity above 4 before stop bits", 3, 2400, 5, 9, 9, kBadParity},
      {"stop bits before data bits", 3, 2400, 4, 3, 9, kBadStopBits},
      {"stop bits 0", 3, 2400, 0, 0, 8, kBadStopBits},
      {"data bits 9", 3, 2400, 0, 2, 9, kBadDataBits},
      {"data bits 4", 3, 2400, 0, 1, 4, kBadDataBits},
      {"valid 7E1", 3, 2400, 2, 1, 7, kOk},
  };
  Rig r;
  r.Open(1);
  r.lines.AddLine(3);
  for (const auto& c : cases) {
    EXPECT_EQ(ComOpen(r.com, c.port, c.speed, c.parity, c.stop, c.data), c.expected) << c.name;
  }
  auto three = r.lines.Line(3);
  EXPECT_EQ(three->format.parity, 2);
  EXPECT_EQ(three->format.dataBits, 7);
  EXPECT_EQ(three->format.stopBits, 1);
}

TEST(SerialDriver, ThirdPortFindsNoSlotBeforeAnyOtherCheck) {
  Rig r;
  r.Open(1);
  r.Open(2);
  auto three = r.lines.AddLine(3);
  EXPECT_EQ(ComOpen(r.com, 3, 0, 9, 9, 9), kNoSlot);
  EXPECT_EQ(ComOpen(r.com, 4, 2400, 0, 1, 8), kNoSlot);  // no device either: still no slot first
  EXPECT_EQ(three->opens, 0);
}

TEST(SerialDriver, MissingDeviceTakesNoSlot) {
  Rig r;
  EXPECT_EQ(ComOpen(r.com, 1, 2400, 0, 1, 8), kNoUart);
  r.Open(2);
  r.Open(3);
  EXPECT_EQ(ComOpen(r.com, 4, 2400, 0, 1, 8), kNoSlot);
}

TEST(SerialDriver, PortKeepsItsSlotAfterClosing) {
  Rig r;
  auto one = r.Open(1);
  r.Open(2);
  r.lines.AddLine(3);
  ASSERT_EQ(ComClose(r.com, 1), kOk);
  EXPECT_EQ(ComOpen(r.com, 3, 2400, 0, 1, 8), kNoSlot);
  EXPECT_EQ(ComOpen(r.com, 1, 2400, 0, 1, 8), kOk);
  EXPECT_EQ(one->opens, 2);  // the closed line gave its device back and opened it again
}

TEST(SerialDriver, OperationsOnAPortThatIsNotOpen) {
  Rig r;
  r.lines.AddLine(1);
  std::string out;
  int a = 0, b = 0;
  uint8_t ms = 0;
  for (int port : {0, 1, 2}) {
    int expected = port == 0 ? kBadPort : port == 1 ? kNotOpen : kNoUart;
    SCOPED_TRACE(port);
    EXPECT_EQ(ComClose(r.com, port), expected);
    EXPECT_EQ(ComSend(r.com, port, "x"), expected);
    EXPECT_EQ(ComRead(r.com, port, 1, out), expected);
    EXPECT_EQ(ComReceivedCount(r.com, port, a), expected);
    EXPECT_EQ(ComTransmitStatus(r.com, port, a, b), expected);
    EXPECT_EQ(ComModemStatus(r.com, port, ms), expected);
    EXPECT_EQ(ComSuspend(r.com, port), expected);
    EXPECT_EQ(ComResume(r.com, port), expected);
  }
  EXPECT_EQ(r.com.slots[0].port, 1);  // the lookup assigned it
  EXPECT_FALSE(r.lines.Line(1)->configured);
}

TEST(SerialDriver, RefusedLineFormatLeavesTheLineAsFound) {
  Rig r;
  auto line = r.lines.AddLine(1);
  line->refuseConfigure = true;
  EXPECT_EQ(ComOpen(r.com, 1, 2400, 0, 1, 8), kNoUart);
  EXPECT_TRUE(line->restored);
  EXPECT_EQ(ComSend(r.com, 1, "x"), kNotOpen);
  line->refuseConfigure = false;
  EXPECT_EQ(ComOpen(r.com, 1, 2400, 0, 1, 8), kOk);
}

TEST(SerialDriver, SendIsAllOrNothing) {
  Rig r;
  auto line = r.Open(1);
  line->stalled = true;
  EXPECT_EQ(ComSend(r.com, 1, ""), kOk);
  EXPECT_EQ(ComSend(r.com, 1, Bytes(8193)), kNoRoom);
  EXPECT_EQ(r.Waiting(1), 0);
  EXPECT_EQ(ComSend(r.com, 1, Bytes(8000)), kOk);
  EXPECT_EQ(ComSend(r.com, 1, Bytes(193)), kNoRoom);
  EXPECT_EQ(ComSend(r.com, 1, Bytes(192, 3)), kOk);
  EXPECT_EQ(r.Waiting(1), 8192);
  EXPECT_EQ(ComSend(r.com, 1, "x"), kNoRoom);
  line->stalled = false;
  EXPECT_EQ(r.Waiting(1), 0);
  EXPECT_TRUE(line->sent == Bytes(8000) + Bytes(192, 3)) << line->sent.size();
}

// A line that takes large writes or not, output held or not, and the ring that gives it.
struct RingCase {
  const char* name;
  bool large, held;
  int ring;
};
constexpr RingCase kRingCases[] = {
    {"large writes, held", true, true, kLargeRingSize},
    {"large writes, not held", true, false, kRingSize},
    {"a tty, held", false, true, kRingSize},
};

// Held output for a line that takes large writes queues up to the large ring and goes out in
// one write; released and sent, the ring is a ring again. Other lines and unheld output keep
// the ring's bound.
TEST(SerialDriver, HeldOutputForALineTakingLargeWritesQueuesMoreAndShrinksAfter) {
  for (const RingCase& c : kRingCases) {
    SCOPED_TRACE(c.name);
    Rig r;
    auto line = r.Open(1);
    line->largeWrites = c.large;
    line->stalled = true;
    if (c.held) ComHoldOutput(r.com);
    std::string queued;
    for (int i = 0; ComSend(r.com, 1, Bytes(1000, i)) == kOk && i < 1000; ++i) queued += Bytes(1000, i);
    EXPECT_EQ(queued.size(), size_t(c.ring / 1000 * 1000));
    EXPECT_EQ(ComTransmitCapacity(r.com, 1), c.ring);
    line->stalled = false;
    ASSERT_EQ(ComFlush(r.com, 1), kOk);
    EXPECT_EQ(line->largestWrite, queued.size());  // all in one write
    if (c.held) ComReleaseOutput(r.com);
    EXPECT_EQ(r.Waiting(1), 0);
    EXPECT_TRUE(line->sent == queued) << line->sent.size();
    EXPECT_EQ(ComTransmitCapacity(r.com, 1), kRingSize);
  }
}

// The room is exactly what one send takes: the ring's free bytes, or the large ring's once
// held output may grow it.
TEST(SerialDriver, TransmitRoomIsWhatOneSendTakes) {
  for (const RingCase& c : kRingCases) {
    SCOPED_TRACE(c.name);
    Rig r;
    EXPECT_EQ(ComTransmitRoom(r.com, 1), 0) << "not open";
    auto line = r.Open(1);
    line->largeWrites = c.large;
    line->stalled = true;
    if (c.held) ComHoldOutput(r.com);
    EXPECT_EQ(ComTransmitRoom(r.com, 1), c.ring);
    ASSERT_EQ(ComSend(r.com, 1, Bytes(3000)), kOk);
    int room = ComTransmitRoom(r.com, 1);
    EXPECT_EQ(room, c.ring - 3000);
    EXPECT_EQ(ComSend(r.com, 1, Bytes(room + 1)), kNoRoom);
    EXPECT_EQ(ComSend(r.com, 1, Bytes(room)), kOk);
    EXPECT_EQ(ComTransmitRoom(r.com, 1), 0);
    if (c.held) ComReleaseOutput(r.com);
  }
}

TEST(SerialDriver, PartialWritesKeepOrderAcrossTheRingEnd) {
  Rig r;
  auto line = r.Open(1);
  line->writeLimit = 700;
  std::string expected;
  int transmittedTotal = 0;
  for (int round = 0; round < 4; ++round) {
    std::string text = Bytes(5000, round);
    ASSERT_EQ(ComSend(r.com, 1, text), kOk);
    expected += text;
    for (int guard = 0; guard < 100; ++guard) {
      int sent = 0, waiting = 0;
      ASSERT_EQ(ComTransmitStatus(r.com, 1, sent, waiting), kOk);
      transmittedTotal += sent;
      if (waiting == 0) break;
    }
  }
  EXPECT_TRUE(line->sent == expected) << line->sent.size();
  EXPECT_EQ(transmittedTotal, 20000);
}

TEST(SerialDriver, TransmittedCounterResetsOnEveryQuery) {
  Rig r;
  r.Open(1);
  ASSERT_EQ(ComSend(r.com, 1, "HELLO"), kOk);
  int sent = -1, waiting = -1;
  ASSERT_EQ(ComTransmitStatus(r.com, 1, sent, waiting), kOk);
  EXPECT_EQ(sent, 5);
  EXPECT_EQ(waiting, 0);
  ASSERT_EQ(ComTransmitStatus(r.com, 1, sent, waiting), kOk);
  EXPECT_EQ(sent, 0);
  EXPECT_EQ(waiting, 0);
}

TEST(SerialDriver, StalledLineReportsWaitingBytesHonestly) {
  Rig r;
  auto line = r.Open(1);
  line->stalled = true;
  ASSERT_EQ(ComSend(r.com, 1, "ABC"), kOk);
  int sent = -1, waiting = -1;
  ASSERT_EQ(ComTransmitStatus(r.com, 1, sent, waiting), kOk);
  EXPECT_EQ(sent, 0);
  EXPECT_EQ(waiting, 3);
  EXPECT_TRUE(ComLineUp(r.com, 1));
}

TEST(SerialDriver, ReadTakesOldestAndLeavesTheRest) {
  Rig r;
  auto line = r.Open(1);
  line->incoming.push_back({0, "abc"});
  int count = 0;
  ASSERT_EQ(ComReceivedCount(r.com, 1, count), kOk);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(r.Read(1, 1), "a");
  ASSERT_EQ(ComReceivedCount(r.com, 1, count), kOk);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(r.Read(1, 0), "");
  EXPECT_EQ(r.Read(1, -3), "");
  EXPECT_EQ(r.Read(1, 10), "bc");
  EXPECT_EQ(r.Read(1, 10), "");
}

TEST(SerialDriver, ReadCopiesAtMost1024) {
  Rig r;
  auto line = r.Open(1);
  line->incoming.push_back({0, Bytes(3000)});
  EXPECT_TRUE(r.Read(1, 5000) == Bytes(3000).substr(0, 1024));
  EXPECT_TRUE(r.Read(1, 5000) == Bytes(3000).substr(1024, 1024));
}

TEST(SerialDriver, FullReceiveRingDropsFurtherBytes) {
  Rig r;
  auto line = r.Open(1);
  std::string flood = Bytes(kRingSize + 500);
  line->incoming.push_back({0, flood});
  int count = 0;
  ASSERT_EQ(ComReceivedCount(r.com, 1, count), kOk);
  EXPECT_EQ(count, kRingSize);
  EXPECT_TRUE(line->incoming.empty());  // taken from the line, not left to wake every wait
  std::string got = r.Read(1, 1024);
  line->incoming.push_back({0, "END"});  // room for it now
  for (int i = 0; i < 20; ++i) got += r.Read(1, 1024);
  EXPECT_TRUE(got == flood.substr(0, kRingSize) + "END") << "got " << got.size() << " bytes";
}

TEST(SerialDriver, BytesArriveWhenTheirTimeComes) {
  Rig r;
  auto line = r.Open(1);
  line->incoming.push_back({r.clock.MonotonicMs() + 500, "late"});
  EXPECT_EQ(r.Read(1, 10), "");
  r.clock.Advance(500);
  ComService(r.com);  // what a wait does
  int count = 0;
  ASSERT_EQ(ComReceivedCount(r.com, 1, count), kOk);
  EXPECT_EQ(count, 4);
}

TEST(SerialDriver, CarrierBitFollowsTheLine) {
  Rig r;
  auto line = r.Open(1);
  uint8_t ms = 0;
  ASSERT_EQ(ComModemStatus(r.com, 1, ms), kOk);
  EXPECT_EQ(ms & 0x80, 0x80);
  EXPECT_EQ(ms & 0x0F, 0);  // nothing changed since opening
  line->carrier = false;
  ASSERT_EQ(ComModemStatus(r.com, 1, ms), kOk);
  EXPECT_EQ(ms & 0x80, 0);
  EXPECT_EQ(ms & 0x08, 0x08);  // carrier changed
  ASSERT_EQ(ComModemStatus(r.com, 1, ms), kOk);
  EXPECT_EQ(ms & 0x08, 0);
  line->carrier = true;
  ASSERT_EQ(ComModemStatus(r.com, 1, ms), kOk);
  EXPECT_EQ(ms & 0x80, 0x80);
}

TEST(SerialDriver, HangUpLosesCarrierForGood) {
  Rig r;
  auto line = r.Open(1);
  ASSERT_EQ(ComSend(r.com, 1, "queued"), kOk);
  line->stalled = true;
  ASSERT_EQ(ComSend(r.com, 1, "more"), kOk);
  line->hungUp = true;
  ComService(r.com);
  EXPECT_FALSE(ComLineUp(r.com, 1));
  line->hungUp = false;  // whatever the device says later, the call is gone
  line->stalled = false;
  uint8_t ms = 0xFF;
  ASSERT_EQ(ComModemStatus(r.com, 1, ms), kOk);
  EXPECT_EQ(ms & 0x80, 0);
  EXPECT_EQ(r.Waiting(1), 4);  // never sent, and said so
  EXPECT_EQ(line->sent, "queued");
  std::vector<platform::WaitFd> fds;
  ComWaitFds(r.com, fds);
  EXPECT_TRUE(fds.empty());
  // A new opening starts a new call on a freshly opened device.
  ASSERT_EQ(ComOpen(r.com, 1, 2400, 0, 1, 8), kOk);
  EXPECT_EQ(line->opens, 2);
  EXPECT_TRUE(line->restored);
  EXPECT_TRUE(ComLineUp(r.com, 1));
  EXPECT_EQ(r.Waiting(1), 0);
}

TEST(SerialDriver, SuspendStopsTrafficBothWays) {
  Rig r;
  auto line = r.Open(1);
  ASSERT_EQ(ComSuspend(r.com, 1), kOk);
  EXPECT_TRUE(line->suspended);
  ASSERT_EQ(ComSend(r.com, 1, "out"), kOk);
  line->incoming.push_back({0, "in"});
  ComService(r.com);
  int count = -1;
  ASSERT_EQ(ComReceivedCount(r.com, 1, count), kOk);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(r.Waiting(1), 3);
  EXPECT_EQ(line->sent, "");
  EXPECT_EQ(line->sentWhileSuspended, "");
  ASSERT_EQ(ComResume(r.com, 1), kOk);
  EXPECT_FALSE(line->suspended);
  EXPECT_EQ(line->sent, "out");
  EXPECT_EQ(r.Read(1, 10), "in");
}

TEST(SerialDriver, CloseRestoresTheLineAndReopenStartsEmpty) {
  Rig r;
  auto line = r.Open(1);
  line->incoming.push_back({0, "stale"});
  ComService(r.com);
  ASSERT_EQ(ComClose(r.com, 1), kOk);
  EXPECT_TRUE(line->restored);
  EXPECT_EQ(ComClose(r.com, 1), kNotOpen);
  EXPECT_EQ(ComSend(r.com, 1, "x"), kNotOpen);
  EXPECT_EQ(r.com.slots[0].port, 1);
  ASSERT_EQ(ComOpen(r.com, 1, 9600, 0, 1, 8), kOk);
  EXPECT_EQ(r.Read(1, 10), "");
  EXPECT_EQ(line->format.speed, 9600);
  ASSERT_EQ(ComSend(r.com, 1, "again"), kOk);
  EXPECT_EQ(line->sent, "again");
}

TEST(SerialDriver, CloseHandsOverWhatTheLineTakes) {
  Rig r;
  auto line = r.Open(1);
  line->stalled = true;
  ASSERT_EQ(ComSend(r.com, 1, "bye"), kOk);
  line->stalled = false;
  ASSERT_EQ(ComClose(r.com, 1), kOk);
  EXPECT_EQ(line->sent, "bye");
}

TEST(SerialDriver, ExitCleanUpRestoresEveryLine) {
  FakeClock clock;
  FakeSerialFactory lines{clock};
  auto one = lines.AddLine(1);
  auto two = lines.AddLine(2);
  {
    Driver com{lines};
    ASSERT_EQ(ComOpen(com, 1, 2400, 0, 1, 8), kOk);
    std::string out;
    EXPECT_EQ(ComRead(com, 2, 1, out), kNotOpen);  // assigned, never opened
  }
  EXPECT_TRUE(one->restored);
  EXPECT_TRUE(two->restored);
}

TEST(SerialDriver, ShutdownFreesTheSlots) {
  Rig r;
  r.Open(1);
  r.Open(2);
  ComShutdown(r.com);
  EXPECT_FALSE(ComLineUp(r.com, 1));
  r.Open(3);
}

TEST(SerialDriver, PortTableDefaultsAndResources) {
  Rig r;
  const int address[] = {0, 0x3F8, 0x2F8, 0x3E8, 0x2E8, 0x3F8, 0x2F8, 0x3E8, 0x2E8, 0x3F8};
  const int irq[] = {0, 4, 3, 4, 3, 4, 4, 4, 4, 4};
  for (int p = 1; p <= 9; ++p) {
    EXPECT_EQ(r.com.address[p], address[p]) << p;
    EXPECT_EQ(r.com.irq[p], irq[p]) << p;
  }
  EXPECT_EQ(r.com.address[16], 0x3F8);
  EXPECT_EQ(ComSetResources(r.com, 0, 0x2E8, 5), kBadPort);
  EXPECT_EQ(ComSetResources(r.com, 17, 0x2E8, 5), kBadPort);
  EXPECT_EQ(ComSetResources(r.com, 2, 0x2E8, 16), kBadIrq);
  EXPECT_EQ(ComSetResources(r.com, 2, 0x2E8, -1), kBadIrq);
  EXPECT_EQ(r.com.irq[2], 3);
  EXPECT_EQ(ComSetResources(r.com, 2, 0x2E8, 15), kOk);
  EXPECT_EQ(ComSetResources(r.com, 2, 0x2E8, 5), kOk);
  r.Open(2);
  EXPECT_EQ(r.com.slots[0].irq, 5);
  EXPECT_EQ(r.com.slots[0].base, 0x2E8);
}

TEST(SerialDriver, Ps2Table) {
  Rig r;
  EXPECT_EQ(ComUsePs2Ports(r.com), kOk);
  EXPECT_EQ(r.com.address[1], 0x3F8);
  EXPECT_EQ(r.com.address[2], 0x2F8);
  const int ps2[] = {0x3220, 0x3228, 0x4220, 0x4228, 0x5220, 0x5228};
  for (int p = 3; p <= 8; ++p) EXPECT_EQ(r.com.address[p], ps2[p - 3]) << p;
  EXPECT_EQ(r.com.address[9], 0x3F8);
  EXPECT_EQ(r.com.irq[1], 4);
  for (int p = 2; p <= 16; ++p) EXPECT_EQ(r.com.irq[p], 3) << p;
}

}  // namespace
}  // namespace serial
