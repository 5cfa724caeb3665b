#include "platform/settings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace platform {
namespace {

Settings From(std::vector<const char*> entries) {
  entries.push_back(nullptr);
  return SettingsFrom(entries.data());
}

TEST(Settings, EachNameItsField) {
  Settings s = From({"SPLASH_COM1=-", "SPLASH_COM12=/dev/ttyUSB0", "SPLASH_CHARSET=utf8",
                     "SPLASH_LOG=/var/log/s.log", "SPLASH_ATTACH_DIR=/run/splash", "SPLASH_HEADLESS=1",
                     "SPLASH_SHELL=on", "TERM=xterm", "SHELL=/bin/zsh", "HOME=/home/bbs", "SPLASH_OTHER=x"});
  EXPECT_EQ(s.lines, (std::map<int, std::string>{{1, "-"}, {12, "/dev/ttyUSB0"}}));
  EXPECT_EQ(s.charset, "utf8");
  EXPECT_EQ(s.logFile, "/var/log/s.log");
  EXPECT_EQ(s.attachDir, "/run/splash");
  EXPECT_TRUE(s.headless);
  EXPECT_TRUE(s.shellOn);
  EXPECT_EQ(s.term, "xterm");
  EXPECT_EQ(s.shell, "/bin/zsh");

  Settings none = From({});
  EXPECT_TRUE(none.lines.empty());
  EXPECT_FALSE(none.headless);
  EXPECT_FALSE(none.shellOn);
  EXPECT_EQ(none.term, "");
  EXPECT_EQ(none.logFile, "");
}

TEST(Settings, LinesNamedElseTheUartOfThePort) {
  // An empty SPLASH_COM<N> names nothing; a name that is no port number is no line.
  Settings s = From({"SPLASH_COM2=/dev/pts/77", "SPLASH_COM1=", "SPLASH_COM=x", "SPLASH_COM3X=y",
                     "SPLASH_COM03=z", "SPLASH_COM9999999=w", "SPLASH_COM4"});
  EXPECT_EQ(s.LinePath(2), "/dev/pts/77");
  EXPECT_EQ(s.LinePath(1), "/dev/ttyS0");
  EXPECT_EQ(s.LinePath(3), "/dev/ttyS2");
  EXPECT_EQ(s.LinePath(4), "/dev/ttyS3");
  EXPECT_EQ(s.LineNames(), (std::vector<std::string>{"/dev/pts/77"}));
}

TEST(Settings, TheFirstOfANameSetTwiceCounts) {
  Settings s = From({"SPLASH_COM1=/dev/ttyS4", "SPLASH_LOG=a", "SPLASH_COM1=-", "SPLASH_LOG=b"});
  EXPECT_EQ(s.LinePath(1), "/dev/ttyS4");
  EXPECT_EQ(s.logFile, "a");
}

TEST(Settings, SwitchesTakeOnlyTheirOneValue) {
  const struct {
    const char* entry;
    bool headless, shellOn, sysopScreenOn;
  } cases[] = {
      {"SPLASH_HEADLESS=1", true, false, false},        {"SPLASH_HEADLESS=yes", false, false, false},
      {"SPLASH_HEADLESS=", false, false, false},        {"SPLASH_SHELL=on", false, true, false},
      {"SPLASH_SHELL=ON", false, true, false},          {"SPLASH_SHELL=On", false, true, false},
      {"SPLASH_SHELL=", false, false, false},           {"SPLASH_SHELL=off", false, false, false},
      {"SPLASH_SHELL=1", false, false, false},          {"SPLASH_SHELL=yes", false, false, false},
      {"SPLASH_SHELL=on ", false, false, false},        {"SPLASH_SYSOP_SCREEN=on", false, false, true},
      {"SPLASH_SYSOP_SCREEN=ON", false, false, true},   {"SPLASH_SYSOP_SCREEN=1", false, false, false},
      {"SPLASH_SYSOP_SCREEN=off", false, false, false}, {"SPLASH_SYSOP_SCREEN=", false, false, false},
  };
  for (const auto& c : cases) {
    Settings s = From({c.entry});
    EXPECT_EQ(s.headless, c.headless) << c.entry;
    EXPECT_EQ(s.shellOn, c.shellOn) << c.entry;
    EXPECT_EQ(s.sysopScreenOn, c.sysopScreenOn) << c.entry;
  }
}

TEST(Settings, AttachFolderElseTheWorkingOne) {
  EXPECT_EQ(From({}).AttachFolder(), ".");
  EXPECT_EQ(From({"SPLASH_ATTACH_DIR="}).AttachFolder(), ".");
  EXPECT_EQ(From({"SPLASH_ATTACH_DIR=/run/splash"}).AttachFolder(), "/run/splash");
}

}  // namespace
}  // namespace platform
