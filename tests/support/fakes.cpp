#include "tests/support/fakes.h"

#include <stdexcept>

#include "console/windows.h"
#include "door/closing.h"
#include "door/drop_file_fields.h"
#include "door/start_door.h"
#include "frame/exit_status.h"
#include "frame/invariant.h"
#include "serial/serial_driver.h"

namespace testing_support {

namespace {
void SetUpTestDoor(TestDoor& t) {
  t.clock.SetWall(12, 0, 0);
  door::InstallUpcalls(t.door);
  t.door.log = &t.log;
  auto& w = t.door.win;
  t.door.st.CurrentWindow = 1;
  SPLASH_MUST(console::WinDefine(w, 1, 0, 1, 1, 23, 80));
  SPLASH_MUST(console::WinAnsiOn(w, 1));
  SPLASH_MUST(console::WinDefine(w, 2, 0, 24, 1, 25, 80));
  SPLASH_MUST(console::WinAnsiOn(w, 2));
  w.bell = [&t] { t.terminal.Bell(); };
  t.SetDefaults();
}
}  // namespace

TestDoor::TestDoor() { SetUpTestDoor(*this); }

TestDoor::TestDoor(platform::SerialDeviceFactory& lines)
    : pf{clock, terminal, lines, waiter, random, settings} {
  SetUpTestDoor(*this);
}

void TestDoor::SetDefaults() {
  auto& s = door.st;
  auto& own = door::DropFields(door);
  s.BaudRate = 1;
  s.ComPort = 0;
  door::StoreFixedDefaults(s);
  s.ProgramTitle = "Splashtank!";
  s.ProgramVersion = "1.20";
  s.UserName = "JOHN SMITH";
  s.UserFirstName = "JOHN";
  own.UserLastName = "SMITH";
  own.SysopFirstName = "Bob";
  own.SysopLastName = "Jones";
  s.SysopName = "Bob Jones";
  s.BoardName = "Test Board";
  own.BoardType = "LOCAL";
  own.DropMinutesLeft = 60;
  s.MinutesLeft = 60;
}

std::shared_ptr<FakeLine> TestDoor::ConnectCaller(int32_t speed, int port) {
  auto line = serial.AddLine(port);
  door.st.BaudRate = speed;
  door.st.ComPort = port;
  door.startedRemote = true;
  int rc = serial::ComOpen(door.com, port, speed, 0, 1, 8);
  if (rc != 0) throw std::runtime_error("ComOpen failed in test: " + std::to_string(rc));
  return line;
}

int ExitStatusOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const frame::ProgramEnd& e) {
    return e.status;
  }
  return -1;
}

}  // namespace testing_support
