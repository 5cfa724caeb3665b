// Fakes of the machine services (the interfaces of platform/), for unit tests.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/event_log.h"
#include "platform/platform.h"

namespace testing_support {

class FakeClock : public platform::Clock {
 public:
  platform::WallTime Now() const override;
  int64_t MonotonicMs() const override { return mono_; }
  // A pause takes no real time: the fake clock moves on.
  void Pause(int ms) override { Advance(ms > 0 ? ms : 0); }
  // Sets the wall clock (date and time of day); the monotonic clock is not moved.
  void SetWall(int hour, int minute, int second, int year = 2026, int month = 12, int day = 23);
  // Moves both clocks forward.
  void Advance(int64_t ms) { mono_ += ms; }

 private:
  int64_t mono_ = 1000000;
  int64_t wallBaseMs_ = 12LL * 3600 * 1000;  // wall time (ms since the base date's midnight) at monoBase_
  int64_t monoBase_ = 1000000;
  int year_ = 2026, month_ = 12, day_ = 23;
};

struct TimedBytes {
  int64_t atMs;
  std::string bytes;
};

// Keys arrive when the fake clock reaches their time.
class FakeTerminal : public platform::SysopTerminal {
 public:
  explicit FakeTerminal(FakeClock& c) : clock_(c) {}
  void Present(const platform::VideoBuffer& s) override {
    presented = s;
    ++presentCount;
  }
  std::string LocalKey() override;
  int KeyFd() const override { return -1; }
  void Bell() override { ++bells; }
  int RunShell() override;
  bool Attached() const override { return attached; }
  // Stands in for keys an attached sysop's connection already delivered.
  bool KeysQueued() const override { return queued; }
  bool KeysMayWait() const override { return !keys.empty() || queued; }
  std::string AttachProblem() const override { return attachProblem; }
  void CallerLineKnown(int callerFd, bool sysopsTerminal) override {
    callerLines.push_back(callerFd);
    sysopsWord.push_back(sysopsTerminal);
    if (onLineKnown) onLineKnown();
  }

  // A key (one character, or NUL + scan code) at a monotonic time; 0 = now.
  void Key(const std::string& key, int64_t atMs = 0) { keys.push_back({atMs, key}); }
  void Keys(const std::string& oneCharKeys, int64_t atMs = 0);
  int64_t NextEventMs() const;

  std::deque<TimedBytes> keys;
  platform::VideoBuffer presented;
  int presentCount = 0;
  int bells = 0;
  int shellRuns = 0;
  bool attached = true;  // false: a headless run with no sysop terminal
  bool queued = false;
  std::string attachProblem;      // why splash-attach could not reach the door
  std::function<void()> onShell;  // runs "inside" the shell
  std::vector<int> callerLines;   // what CallerLineKnown was told, in order
  std::vector<bool> sysopsWord;   // and whether the sysop said the terminal is theirs
  std::function<void()> onLineKnown;

 private:
  FakeClock& clock_;
};

// State of one fake line, shared between the test and the device the driver opened.
struct FakeLine {
  std::string sent;                 // bytes the door wrote to the caller
  int writes = 0;                   // Write calls that took bytes
  size_t largestWrite = 0;          // the most bytes one Write took
  std::deque<TimedBytes> incoming;  // bytes the caller will type
  bool carrier = true;
  bool hungUp = false;  // far end closed: reads and writes fail
  bool refuseConfigure = false;
  size_t writeLimit = 0;        // 0 = accept everything; else at most this many per Write
  bool stalled = false;         // Write accepts nothing
  bool hangUpWakes = false;     // the far end going makes a wait wake (a pty, a socket)
  size_t dropCarrierAfter = 0;  // 0 = never; else the carrier drops once this many bytes were sent
  bool largeWrites = false;     // a socket or standard output: takes writes larger than a ring
  bool paced = false;           // a UART: bytes leave at the line's speed
  platform::LineFormat format;
  bool configured = false, suspended = false, restored = false;
  int opens = 0;
  std::string sentWhileSuspended;
};

class FakeSerialFactory : public platform::SerialDeviceFactory {
 public:
  explicit FakeSerialFactory(FakeClock& c) : clock_(c) {}
  std::unique_ptr<platform::SerialDevice> Open(int port) override;
  // Ports that exist; others fail to open.
  std::shared_ptr<FakeLine> AddLine(int port);
  std::shared_ptr<FakeLine> Line(int port) { return lines_[port]; }
  int64_t NextEventMs() const;
  // Lines a drop file named ("fd:<n>", "-"); the fake lines stand in for them.
  void NameLine(int port, const std::string& name) override { named[port] = name; }
  std::map<int, std::string> named;
  bool StandardIoIsALine() const override { return standardIoIsALine; }
  bool standardIoIsALine = false;

 private:
  FakeClock& clock_;
  std::map<int, std::shared_ptr<FakeLine>> lines_;
};

// Waiting moves the fake clock: to the next scripted key or byte, or by the timeout.
class FakeWaiter : public platform::Waiter {
 public:
  FakeWaiter(FakeClock& c, FakeTerminal& t, FakeSerialFactory& s) : clock_(c), term_(t), serial_(s) {}
  void Wait(const std::vector<platform::WaitFd>& fds, int timeoutMs) override;
  int waits = 0;
  int64_t maxWaits = 2000000;    // a test that waits this often is stuck
  std::function<void()> onWait;  // runs after every wait: lets a test act at a time (drop the carrier)

 private:
  FakeClock& clock_;
  FakeTerminal& term_;
  FakeSerialFactory& serial_;
};

// Repeats a scripted sequence of values in [0, 1).
class FakeRandom : public platform::Random {
 public:
  double Uniform() override;
  std::vector<double> values{0.5};
  size_t next = 0;
};

// The event log of a test door: the lines as they were reported.
class RecordingLog : public platform::EventLog {
 public:
  void Write(std::string_view line) override { lines.emplace_back(line); }
  // Lines holding the text.
  int Count(const std::string& text) const {
    int n = 0;
    for (const std::string& l : lines) n += l.find(text) != std::string::npos ? 1 : 0;
    return n;
  }
  std::vector<std::string> lines;
};

}  // namespace testing_support
