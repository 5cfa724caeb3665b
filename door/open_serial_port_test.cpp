#include "door/open_serial_port.h"

#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>

#include "door/drop_file_fields.h"
#include "frame/exit_status.h"
#include "line/wait.h"
#include "platform/signals.h"
#include "serial/serial_driver.h"
#include "tests/support/fakes.h"
#include "tests/support/settings.h"

namespace door {
namespace {

using testing_support::TestDoor;

struct Remote : TestDoor {
  Remote(int port, int32_t speed, int dataBits) {
    door.st.ComPort = port;
    door.st.BaudRate = speed;
    door::DropFields(door).DataBits = dataBits;
  }
  // Runs the opening; returns the message of the ending it caused, or "" when it returned.
  std::string Open(const std::string& irq = "", const std::string& addr = "") {
    try {
      OpenSerialPort(door, irq, addr);
    } catch (const frame::ProgramEnd& e) {
      EXPECT_EQ(e.status, frame::kExitPort);
      return e.message;
    }
    return "";
  }
};

TEST(OpenSerialPort, LineFormatFromDataBits) {
  struct Case {
    int dataBits;
    int parity, data, stop;
  } cases[] = {{8, 0, 8, 1}, {7, 2, 7, 1}};
  for (const auto& c : cases) {
    Remote r(1, 19200, c.dataBits);
    auto line = r.serial.AddLine(1);
    EXPECT_EQ(r.Open(), "") << c.dataBits;
    EXPECT_EQ(line->format.speed, 19200);
    EXPECT_EQ(line->format.parity, c.parity);
    EXPECT_EQ(line->format.dataBits, c.data);
    EXPECT_EQ(line->format.stopBits, c.stop);
    EXPECT_TRUE(r.door.startedRemote);
    EXPECT_TRUE(serial::ComLineUp(r.door.com, 1));
  }
}

TEST(OpenSerialPort, RefusedOpeningEndsWithTheErrorCode) {
  struct Case {
    const char* name;
    int32_t speed;
    int dataBits;
    bool device;
    const char* message;
  } cases[] = {
      {"speed off the table", 2401, 8, true, "Error -2 opening comm port"},
      {"speed 0", 0, 8, true, "Error -2 opening comm port"},
      {"data bits neither 7 nor 8", 2400, 6, true, "Error -4 opening comm port"},
      {"no such device", 2400, 8, false, "Error -9 opening comm port\nCOM2 gave no reason"},
  };
  for (const auto& c : cases) {
    Remote r(2, c.speed, c.dataBits);
    if (c.device) r.serial.AddLine(2);
    EXPECT_EQ(r.Open(), c.message) << c.name;
    EXPECT_FALSE(r.door.startedRemote) << c.name;
    // Shown to the sysop in light red on black, line by line, the cursor on the next line.
    const auto& screen = r.door.video;
    std::string message = c.message;
    int row = 1;
    for (size_t from = 0, lf; from <= message.size(); from = lf + 1, ++row) {
      lf = std::min(message.find('\n', from), message.size());
      std::string line = message.substr(from, lf - from);
      EXPECT_EQ(r.ScreenRow(row).substr(0, line.size()), line) << c.name;
      EXPECT_EQ(screen.At(row, 1).attr, 0x0C) << c.name;
    }
    EXPECT_EQ(screen.cursorRow, row) << c.name;
    EXPECT_EQ(screen.cursorCol, 1) << c.name;
  }
}

// The line that cannot be opened is named with the reason the device layer gives, under the
// code's own line.
TEST(OpenSerialPort, ALineThatDoesNotOpenIsNamedWithItsReason) {
  struct Case {
    const char* name;
    std::string device;
    std::string says;
  } cases[] = {
      {"missing device", "/nonexistent/splash-line", "COM2 is /nonexistent/splash-line: no such device"},
      {"not a terminal", "/dev/null", "COM2 is /dev/null: a device that is not a terminal"},
      {"descriptor not open", "fd:987", "COM2 is fd:987: descriptor 987 is not open"},
  };
  for (const auto& c : cases) {
    platform::TermiosDeviceFactory lines(testing_support::LinesSetting({{2, c.device}}));
    TestDoor t(lines);
    t.door.st.ComPort = 2;
    t.door.st.BaudRate = 19200;
    door::DropFields(t.door).DataBits = 8;
    try {
      OpenSerialPort(t.door, "", "");
      ADD_FAILURE() << c.name << ": opened";
    } catch (const frame::ProgramEnd& e) {
      EXPECT_EQ(e.status, frame::kExitPort) << c.name;
      EXPECT_EQ(e.message, "Error -9 opening comm port\n" + c.says) << c.name;
    }
    EXPECT_EQ(t.ScreenRow(1).substr(0, 26), "Error -9 opening comm port") << c.name;
    EXPECT_EQ(t.ScreenRow(2).substr(0, c.says.size()), c.says) << c.name;
  }
}

TEST(OpenSerialPort, IrqAndAddressOptions) {
  struct Case {
    const char* name;
    std::string irq, addr;
    int expectIrq, expectAddr;
  } cases[] = {
      {"both given", "IRQ=5", "ADDR=&H2E8", 5, 0x2E8},
      {"lower-case hex digits", "IRQ=7", "ADDR=&h3e8", 7, 0x3E8},
      {"irq alone is not applied", "IRQ=5", "", 3, 0x2F8},
      {"address alone is not applied", "", "ADDR=&H2E8", 3, 0x2F8},
      {"irq that is no number gives 0", "IRQ=x", "ADDR=&H2E8", 3, 0x2F8},
      {"address without hex digits gives 0", "IRQ=5", "ADDR=&H", 3, 0x2F8},
      {"number ends at the first other character", "IRQ=5x", "ADDR=&H2E8Z", 5, 0x2E8},
  };
  for (const auto& c : cases) {
    Remote r(2, 2400, 8);
    r.serial.AddLine(2);
    EXPECT_EQ(r.Open(c.irq, c.addr), "") << c.name;
    EXPECT_EQ(r.door.com.irq[2], c.expectIrq) << c.name;
    EXPECT_EQ(r.door.com.address[2], c.expectAddr) << c.name;
    EXPECT_EQ(r.door.com.slots[0].irq, c.expectIrq) << c.name;
  }
}

TEST(OpenSerialPort, RefusedResourcesEndBeforeThePortIsTouched) {
  Remote r(2, 2400, 8);
  auto line = r.serial.AddLine(2);
  EXPECT_EQ(r.Open("IRQ=16", "ADDR=&H2E8"), "Not able to set new IRQ and Address");
  EXPECT_EQ(r.ScreenRow(1).substr(0, 35), "Not able to set new IRQ and Address");
  EXPECT_EQ(r.door.video.cursorRow, 2);
  EXPECT_EQ(line->opens, 0);
  EXPECT_EQ(r.door.com.irq[2], 3);
  EXPECT_FALSE(r.door.startedRemote);
}

// A signal ends the door while the caller's real line is open: whichever way the ending goes,
// the line comes back as the door found it once the door is gone.
TEST(OpenSerialPort, LineIsPutBackWhenASignalEndsTheDoor) {
  platform::InstallSignalHandlers();
  for (int sig : {SIGHUP, SIGTERM, SIGINT}) {
    SCOPED_TRACE(sig);
    int master = -1, slave = -1;
    char name[256] = {};
    ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
    termios before{};
    ASSERT_EQ(tcgetattr(slave, &before), 0);
    {
      platform::TermiosDeviceFactory lines(testing_support::LinesSetting({{2, name}}));
      TestDoor t(lines);
      t.door.st.ComPort = 2;
      t.door.st.BaudRate = 19200;
      OpenSerialPort(t.door, "", "");
      termios raw{};
      ASSERT_EQ(tcgetattr(slave, &raw), 0);
      EXPECT_EQ(raw.c_lflag & ICANON, 0u);
      raise(sig);
      int status = testing_support::ExitStatusOf([&] {
        for (int i = 0; i < 10; ++i) line::WaitStep(t.door.link, 1000);
      });
      EXPECT_EQ(status, frame::kExitOk);
    }
    termios after{};
    ASSERT_EQ(tcgetattr(slave, &after), 0);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(after.c_iflag, before.c_iflag);
    EXPECT_EQ(after.c_oflag, before.c_oflag);
    EXPECT_EQ(cfgetospeed(&after), cfgetospeed(&before));
    platform::ClearSignalsForTest();
    close(master);
    close(slave);
  }
}

}  // namespace
}  // namespace door
