// A door built on the fakes of the machine services, for the tests of the layers that take it.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "frame/door.h"
#include "tests/support/platform_fakes.h"

namespace testing_support {

// A door on fakes, with the two windows defined as start-up defines them.
struct TestDoor {
  TestDoor();
  // A door whose caller's lines come from `lines` (for example real pty devices) instead of
  // the fake factory; everything else stays fake.
  explicit TestDoor(platform::SerialDeviceFactory& lines);
  FakeClock clock;
  FakeTerminal terminal{clock};
  FakeSerialFactory serial{clock};
  FakeWaiter waiter{clock, terminal, serial};
  FakeRandom random;
  platform::Settings settings;  // as an empty environment sets them
  platform::Platform pf{clock, terminal, serial, waiter, random, settings};
  frame::Door door{pf};
  RecordingLog log;  // installed as the door's event log

  // Local mode with the defaults start-up stores (ValidChars, colours, hints, texts).
  void SetDefaults();
  // Opens port 1 at the speed through the driver (BaudRate, ComPort set).
  std::shared_ptr<FakeLine> ConnectCaller(int32_t speed = 2400, int port = 1);
  std::string ScreenRow(int row) const { return door.video.RowText(row); }
  // First screen row holding the text, 0 when none does.
  int RowWith(const std::string& text) const {
    for (int row = 1; row <= platform::kScreenRows; ++row)
      if (ScreenRow(row).find(text) != std::string::npos) return row;
    return 0;
  }
};

// Runs f and returns the exit status of the ProgramEnd it throws, or -1 when it returned.
int ExitStatusOf(const std::function<void()>& f);

}  // namespace testing_support
