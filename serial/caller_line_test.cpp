#include "serial/caller_line.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

#include "serial/serial_driver.h"
#include "tests/support/platform_fakes.h"

namespace serial {
namespace {

using testing_support::FakeClock;
using testing_support::FakeLine;
using testing_support::FakeSerialFactory;

std::string B(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes) s.push_back(static_cast<char>(b));
  return s;
}

struct Coded {
  explicit Coded(bool telnet, Charset charset) {
    line = fakes.AddLine(1);
    dev = std::make_unique<CodedLine>(fakes.Open(1), telnet, charset, clock);
    dev->Configure(platform::LineFormat{});
  }
  void Arrives(const std::string& bytes) { line->incoming.push_back({0, bytes}); }
  // Everything readable now, one read at a time of at most `chunk` bytes.
  std::string ReadAll(size_t chunk = 256) {
    std::string out;
    uint8_t buf[4096];
    for (int i = 0; i < 100000 && !line->incoming.empty(); ++i) {
      ssize_t n = dev->Read(buf, chunk);
      if (n < 0) break;
      out.append(reinterpret_cast<char*>(buf), static_cast<size_t>(n));
    }
    return out;
  }
  // Offers the bytes until the line took them all (or a bounded number of tries).
  void WriteAll(const std::string& door) {
    size_t done = 0;
    for (int i = 0; i < 1000 && done < door.size(); ++i) {
      ssize_t n = dev->Write(reinterpret_cast<const uint8_t*>(door.data()) + done, door.size() - done);
      ASSERT_GE(n, 0);
      done += static_cast<size_t>(n);
    }
    dev->Drain(100);
  }
  FakeClock clock;
  FakeSerialFactory fakes{clock};
  std::shared_ptr<FakeLine> line;
  std::unique_ptr<CodedLine> dev;
};

// The driver decides pacing and write sizes by what the line is: the coding says the same.
TEST(CodedLine, TellsWhatItsLineIs) {
  for (bool on : {false, true}) {
    Coded c(true, Charset::kCp437);
    c.line->paced = on;
    c.line->largeWrites = !on;
    EXPECT_EQ(c.dev->PacedBySpeed(), on);
    EXPECT_EQ(c.dev->TakesLargeWrites(), !on);
  }
}

std::string Greeting() {
  TelnetDecoder dec;
  return TelnetGreeting(dec);
}

TEST(CodedLine, TelnetGreetingOnceAndCommandsOffTheCallersBytes) {
  Coded c(true, Charset::kCp437);
  EXPECT_EQ(c.line->sent, Greeting());
  c.dev->Configure(platform::LineFormat{});
  EXPECT_EQ(c.line->sent, Greeting()) << "offered once per line";
  c.line->sent.clear();

  // A client's opening, split at every byte: the door sees only "1", ENTER, 0xFF.
  std::string client =
      B({255, 253, 1, 255, 253, 24, 255, 250, 31, 0, 80, 0, 24, 255, 240, '1', 13, 0, 255, 255, 13, 10});
  for (char ch : client) c.Arrives(std::string(1, ch));
  EXPECT_EQ(c.ReadAll(1), B({'1', 13, 255, 13}));
  EXPECT_EQ(c.line->sent, B({255, 252, 24})) << "terminal type refused, echo agreed silently";
}

TEST(CodedLine, OutgoingBytesByCharsetAndTelnet) {
  struct Case {
    const char* name;
    bool telnet;
    Charset charset;
    std::string door, wire;
  } cases[] = {
      {"0xFF doubled on telnet", true, Charset::kCp437, B({'a', 255, 'b'}), B({'a', 255, 255, 'b'})},
      {"0xFF first, last and twice in a row on telnet", true, Charset::kCp437,
       B({255, 'x', 255, 255, 'y', 255}), B({255, 255, 'x', 255, 255, 255, 255, 'y', 255, 255})},
      {"CP437 box drawing as UTF-8", false, Charset::kUtf8, "\xC9\xCD\xBB", "\u2554\u2550\u2557"},
      {"escape sequences and line ends untouched", false, Charset::kUtf8, "\x1b[1;33mA\r\n\a\b\t\f",
       "\x1b[1;33mA\r\n\a\b\t\f"},
      {"UTF-8 over telnet: 0xFF is a non-breaking space", true, Charset::kUtf8, B({255}), "\u00a0"},
  };
  for (const auto& c : cases) {
    Coded line(c.telnet, c.charset);
    line.line->sent.clear();
    line.WriteAll(c.door);
    EXPECT_EQ(line.line->sent, c.wire) << c.name;
  }
}

TEST(CodedLine, CharacterSplitByAShortWriteGoesOutWhole) {
  Coded c(false, Charset::kUtf8);
  c.line->writeLimit = 2;  // every write cuts a three-byte character
  c.WriteAll("\xC9x\xBB");
  EXPECT_EQ(c.line->sent, "\u2554x\u2557");
}

TEST(CodedLine, IncomingUtf8BecomesCp437) {
  Coded c(false, Charset::kUtf8);
  // é has a CP437 form (0x82), the euro sign has none, a stray continuation byte is malformed.
  std::string in = "\u00e9\u20ac\x80y\u2554";
  for (char ch : in) c.Arrives(std::string(1, ch));
  EXPECT_EQ(c.ReadAll(1), "\x82y\xC9");
}

TEST(CodedLine, EndlessSubnegotiationNeitherHangsNorLeaks) {
  Coded c(true, Charset::kCp437);
  c.Arrives(B({255, 250, 24}) + std::string(65536, 'x'));
  EXPECT_EQ(c.ReadAll(), "");
  c.Arrives(B({255, 240}) + "ok" + B({255}));  // truncated IAC at the end waits for its next byte
  EXPECT_EQ(c.ReadAll(), "ok");
  c.Arrives(B({255}) + "!");
  EXPECT_EQ(c.ReadAll(), B({255, '!'}));
}

bool Carrier(CodedLine& dev) { return (dev.ModemStatus() & platform::kModemCarrier) != 0; }

// A client that asks for ever and never reads: what the door owes it stays within a few KiB,
// and after the time that needs at the line's speed plus the grace the line is lost.
TEST(CodedLine, UnreadAnswersAreBoundedAndTheLineIsLostInTime) {
  Coded c(true, Charset::kCp437);  // 2400 bit/s
  c.line->hangUpWakes = true;
  EXPECT_TRUE(c.dev->HangUpWakes());
  c.line->stalled = true;
  std::string toggles;
  for (int i = 0; i < 20000; ++i) toggles += B({255, 253, 1, 255, 254, 1});  // each owes an answer
  c.Arrives(toggles);
  c.ReadAll();
  EXPECT_GT(c.dev->Owed(), kMaxOwed - 3);
  EXPECT_LE(c.dev->Owed(), kMaxOwed);
  EXPECT_FALSE(c.dev->HangUpWakes()) << "the waits must look again";
  const int64_t allowed = static_cast<int64_t>(c.dev->Owed()) * 10 * 1000 / 2400 + kLostLineGraceMs;
  c.clock.Advance(allowed - 1);
  EXPECT_TRUE(Carrier(*c.dev));
  c.clock.Advance(1);
  EXPECT_FALSE(Carrier(*c.dev));
  uint8_t buf[16];
  EXPECT_EQ(c.dev->Read(buf, sizeof buf), -1);
  EXPECT_EQ(c.dev->Write(buf, 1), -1);
}

// A pty or UART in UTF-8 keeps the ring's own rule: the rest of a character it has not taken
// never ends the line by itself, however long it waits.
TEST(CodedLine, PlainLineWithASplitCharacterIsNotTimedHere) {
  Coded c(false, Charset::kUtf8);
  c.line->writeLimit = 2;
  uint8_t box = 0xC9;  // three bytes in UTF-8
  ASSERT_EQ(c.dev->Write(&box, 1), 1);
  c.line->stalled = true;
  c.dev->Drain(0);
  EXPECT_EQ(c.dev->Owed(), 1u);
  c.clock.Advance(3600 * 1000);
  EXPECT_TRUE(Carrier(*c.dev));
  c.line->stalled = false;
  c.dev->Drain(0);
  EXPECT_EQ(c.line->sent, "\u2554");
}

// A caller who reads again within the grace gets every answer, in order, and keeps the line.
TEST(CodedLine, LineThatReadsAgainGetsTheOwedAnswers) {
  Coded c(true, Charset::kCp437);
  c.line->sent.clear();
  c.line->stalled = true;
  c.Arrives(B({255, 253, 24, 255, 253, 24, 255, 251, 31}));
  c.ReadAll();
  EXPECT_EQ(c.dev->Owed(), 6u);
  c.clock.Advance(kLostLineGraceMs - 1);
  c.line->stalled = false;
  EXPECT_TRUE(Carrier(*c.dev));  // the look that hands them on
  EXPECT_EQ(c.line->sent, B({255, 252, 24, 255, 254, 31}));
  EXPECT_EQ(c.dev->Owed(), 0u);
  c.clock.Advance(10 * kLostLineGraceMs);
  EXPECT_TRUE(Carrier(*c.dev));
  c.WriteAll("ok");
  EXPECT_EQ(c.line->sent, B({255, 252, 24, 255, 254, 31, 'o', 'k'}));
}

TEST(CallerLineFactory, DriverCountsDoorBytes) {
  FakeClock clock;
  FakeSerialFactory fakes{clock};
  auto line = fakes.AddLine(1);
  CallerLineFactory factory(fakes, Charset::kUtf8, clock);
  Driver d(factory);
  ASSERT_EQ(ComOpen(d, 1, 38400, 0, 1, 8), kOk);
  ASSERT_EQ(ComSend(d, 1, "\xC9\xCD\xBB"), kOk);
  int transmitted = 0, waiting = 0;
  ASSERT_EQ(ComTransmitStatus(d, 1, transmitted, waiting), kOk);
  EXPECT_EQ(transmitted, 3);
  EXPECT_EQ(waiting, 0);
  EXPECT_EQ(line->sent, "\u2554\u2550\u2557");
  line->incoming.push_back({0, "\u00e9"});
  int count = 0;
  ASSERT_EQ(ComReceivedCount(d, 1, count), kOk);
  EXPECT_EQ(count, 1);
}

TEST(CallerLineFactory, PlainLineHandedThrough) {
  FakeClock clock;
  FakeSerialFactory fakes{clock};
  fakes.AddLine(1);
  CallerLineFactory factory(fakes, Charset::kCp437, clock);
  auto dev = factory.Open(1);
  ASSERT_NE(dev, nullptr);
  EXPECT_EQ(dynamic_cast<CodedLine*>(dev.get()), nullptr);
  EXPECT_EQ(factory.Open(2), nullptr);
}

// Without a setting the line asks; the terminal's reports never reach the door, keys typed
// around them do, and the answer decides how both directions are coded from then on.
TEST(CodedLine, CharsetProbeTakesTheReportsKeepsTheKeysAndSwitches) {
  for (bool telnet : {false, true}) {
    Coded c(telnet, Charset::kAsk);
    c.line->sent.clear();
    ASSERT_TRUE(c.dev->BeginCharsetProbe());
    EXPECT_EQ(c.line->sent, std::string(CharsetProbeBytes()));
    EXPECT_FALSE(c.dev->BeginCharsetProbe()) << "asked once";
    c.Arrives("1\x1b[4;10R+");
    c.Arrives("\x1b[4;1");
    EXPECT_EQ(c.ReadAll(), "1+");
    EXPECT_FALSE(c.dev->CharsetProbeAnswered());
    c.Arrives("1R\x1b[");  // the second report ends; a key's escape sequence begins
    EXPECT_EQ(c.ReadAll(), "");
    EXPECT_TRUE(c.dev->CharsetProbeAnswered());
    c.line->sent.clear();
    EXPECT_TRUE(c.dev->EndCharsetProbe()) << "the held ESC [ is still to be read";
    EXPECT_EQ(c.line->sent, "\x1b[4;10H \x1b[4;10H") << "the probe's one column blanked";
    uint8_t buf[16];
    ssize_t n = c.dev->Read(buf, sizeof buf);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), static_cast<size_t>(n > 0 ? n : 0)), "\x1b[")
        << "read though the line had nothing new";
    EXPECT_EQ(c.dev->CallerCharset(), Charset::kUtf8);
    c.Arrives("\xc3\xa9");
    EXPECT_EQ(c.ReadAll(), "\x82") << "the caller's UTF-8 now decoded to CP437";
    c.line->sent.clear();
    c.WriteAll("\xc9");
    EXPECT_EQ(c.line->sent, "\u2554");
  }
}

// Escapes that look like a report under way until their tenth byte are held, then given back
// as keys with the next bytes: a read never returns more than it was asked for, however short.
TEST(CodedLine, CharsetProbeHeldBytesNeverOverrunARead) {
  const std::string fake = "\x1b[12345678;";
  std::string in, want;
  for (int i = 0; i < 40; ++i) in += fake;
  want = in;
  in += "\x1b[3;7R";  // a real report among them is still taken out
  for (int i = 0; i < 40; ++i) in += fake + "x";
  want += std::string(in.begin() + static_cast<long>(want.size()) + 6, in.end());
  for (bool telnet : {false, true}) {
    for (size_t chunk : {1, 2, 3, 9, 10, 11, 12, 64, 4096}) {
      SCOPED_TRACE(testing::Message() << "telnet " << telnet << ", reads of " << chunk);
      Coded c(telnet, Charset::kAsk);
      ASSERT_TRUE(c.dev->BeginCharsetProbe());
      for (size_t at = 0; at < in.size(); at += 7) c.Arrives(in.substr(at, 7));
      constexpr size_t kGuard = 32;
      uint8_t buf[4096 + kGuard];
      std::string got;
      for (int i = 0, idle = 0; i < 100000 && idle < 3; ++i) {
        std::fill(std::begin(buf), std::end(buf), 0xA5);
        ssize_t n = c.dev->Read(buf, chunk);
        ASSERT_GE(n, 0);
        ASSERT_LE(static_cast<size_t>(n), chunk);
        for (size_t g = chunk; g < chunk + kGuard; ++g) ASSERT_EQ(buf[g], 0xA5) << "written past the read";
        got.append(reinterpret_cast<char*>(buf), static_cast<size_t>(n));
        idle = n == 0 && c.line->incoming.empty() ? idle + 1 : 0;
      }
      c.dev->EndCharsetProbe();
      for (int i = 0; i < 100000; ++i) {
        ssize_t n = c.dev->Read(buf, chunk);
        ASSERT_LE(n, static_cast<ssize_t>(chunk));
        if (n <= 0) break;
        got.append(reinterpret_cast<char*>(buf), static_cast<size_t>(n));
      }
      EXPECT_EQ(got, want);
    }
  }
}

TEST(CodedLine, CharsetProbeWithoutAnAnswerIsCp437AndALineWithASettingIsNeverProbed) {
  Coded asked(false, Charset::kAsk);
  ASSERT_TRUE(asked.dev->BeginCharsetProbe());
  asked.line->sent.clear();
  EXPECT_FALSE(asked.dev->EndCharsetProbe());
  EXPECT_EQ(asked.line->sent, "\b\b  \b\b");
  EXPECT_EQ(asked.dev->CallerCharset(), Charset::kCp437);
  asked.line->sent.clear();
  asked.WriteAll("\xc9");
  EXPECT_EQ(asked.line->sent, "\xc9");

  Coded set(true, Charset::kUtf8);
  set.line->sent.clear();
  EXPECT_FALSE(set.dev->BeginCharsetProbe());
  EXPECT_EQ(set.line->sent, "");
}

TEST(CharsetSetting, Values) {
  // Unset: the caller's terminal is asked.
  EXPECT_EQ(CharsetSetting(nullptr), Charset::kAsk);
  EXPECT_EQ(CharsetSetting(""), Charset::kAsk);
  EXPECT_EQ(CharsetSetting("cp437"), Charset::kCp437);
  EXPECT_EQ(CharsetSetting("UTF-8"), Charset::kUtf8);
  EXPECT_EQ(CharsetSetting("utf8"), Charset::kUtf8);
  EXPECT_EQ(CharsetSetting("latin1"), Charset::kCp437);
}

}  // namespace
}  // namespace serial
