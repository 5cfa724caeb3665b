// The records the layers below input/ are handed instead of the whole door: the caller's line
// (line/), the caller's minutes, and the one way down there to close the door. Built once,
// with the door, over its fields and services.
#pragma once

#include <cstdint>
#include <limits>
#include <string>

#include "frame/session.h"
#include "frame/time_account.h"
#include "platform/clock.h"
#include "platform/sysop_terminal.h"
#include "platform/video_buffer.h"
#include "platform/waiter.h"
#include "serial/serial_driver.h"

namespace frame {

// The one call the layers below make upwards: ends the door through the closing sequence.
// Never returns.
class Closer {
 public:
  using Fn = void (*)(void* door, bool callerGone);
  Closer(Fn fn, void* door) : fn_(fn), door_(door) {}
  [[noreturn]] void Close() const;
  // The caller is gone: the sysop's screen says so and the call is local from here on.
  [[noreturn]] void CallerGone() const;

 private:
  [[noreturn]] void Run(bool callerGone) const;
  Fn fn_;
  void* door_;
};

// The caller's minutes: the account on the monotonic clock and the minute-of-day fields of
// the door state it keeps up to date.
struct Minutes {
  const platform::Clock& clock;
  TimeAccount& account;
  int& EndMinute;
  int& MinutesLeft;
  int& CreditMinutes;
  std::string& DoorStartTime;
};

// The caller's line and what a wait on it takes: the driver and the port, the services a
// wait step sleeps in, and the screen it presents before sleeping.
struct Link {
  const platform::Clock& clock;
  platform::Waiter& waiter;
  platform::SysopTerminal& terminal;
  serial::Driver& com;
  platform::VideoBuffer& video;
  const Minutes& minutes;
  int32_t& BaudRate;  // 1: a local call (no line, or its carrier was lost)
  const int& ComPort;
  // The caller is gone or a signal asked the door to end: waits return at once.
  bool& ending;
  Session& session;
  Closer close;

  // What the line remembers between reads: the video generation last handed to the
  // presenter (the first wait always presents), and the caller's last byte (a LF right
  // after a CR is the second half of one ENTER).
  uint64_t presentedGeneration = std::numeric_limits<uint64_t>::max();
  bool lastRemoteWasCR = false;
  // A byte taken from the ring to look past a CR, not yet given to a reader.
  std::string pendingRemote;

  bool Local() const { return BaudRate == 1; }
};

}  // namespace frame
