#include "door/start_door.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "door/drop_file_fields.h"
#include "door/scratch_folder.h"
#include "frame/exit_status.h"
#include "tests/support/fakes.h"

namespace door {
namespace {

using testing_support::TestDoor;

bool RowStarts(const TestDoor& t, int row, const std::string& text) {
  return t.ScreenRow(row).substr(0, text.size()) == text;
}

const char* const kConfig = "C:\\PCB\\PCBOARD.SYS\r\nThe Wet Spot BBS\r\nBob\r\nJones\r\n";

struct Started {
  int status = -1;  // -1: StartDoor returned
  std::string message;
};

// A door started on the command line; local logins find their two answers typed.
Started Start(TestDoor& t, const std::string& commandLine) {
  t.terminal.Keys("tester\rn\r");
  Started r;
  try {
    StartDoor(t.door, commandLine);
  } catch (const frame::ProgramEnd& e) {
    r.status = e.status;
    r.message = e.message;
  }
  return r;
}

// The reader of a remote board type finds no drop file in the scratch folder and may end the
// start there; everything start-up decides has been decided by then.
void ExpectReachedReader(const Started& r) {
  EXPECT_TRUE(r.status == -1 || r.status == frame::kExitDropFile) << r.status << " " << r.message;
}

TEST(StartDoor, CommandLineMistakes) {
  const std::string usageTail =
      "\nExample: DOOR DOORCONF.CFG        (for local or remote use)"
      "\n         DOOR DOORCONF.CFG LOCAL  (for local mode use)"
      "\n         (DOOR is splash; splash --help lists every option)";
  struct Case {
    const char* name;
    const char* commandLine;
    int status;
    std::string message;
  } cases[] = {
      {"empty", "", frame::kExitUsage, "No configuration file given!" + usageTail},
      {"blanks only", "    ", frame::kExitUsage, "No configuration file given!" + usageTail},
      {"LOCAL alone", "LOCAL", frame::kExitUsage,
       "Must still include a configuration file for local mode use!" + usageTail},
      {"local alone, lower case", "  local", frame::kExitUsage,
       "Must still include a configuration file for local mode use!" + usageTail},
      {"LOCAL taken as the file name", "LOCAL DOORCONF.CFG", frame::kExitConfig,
       "Configuration file ( LOCAL  ) not found!"},
      {"missing file alone", "nothere.cfg", frame::kExitConfig,
       "Configuration file ( NOTHERE.CFG ) not found!"},
      {"missing file with options", "NOTHERE.CFG IRQ=4", frame::kExitConfig,
       "Configuration file ( NOTHERE.CFG  ) not found!"},
  };
  for (const auto& c : cases) {
    ScratchFolder folder;
    ScratchFolder::Write("DOORCONF.CFG", kConfig);
    TestDoor t;
    door::DropFields(t.door).DropFilePath.clear();
    Started r = Start(t, c.commandLine);
    EXPECT_EQ(r.status, c.status) << c.name;
    EXPECT_EQ(r.message, c.message) << c.name;
    EXPECT_EQ(door::DropFields(t.door).DropFilePath, "") << c.name << ": nothing may be read";
  }
}

TEST(StartDoor, OptionsFromTheCommandLine) {
  struct Case {
    const char* commandLine;
    const char* boardType;
    const char* irq;
    const char* addr;
    int network;
    const char* rest;  // what remains of CommandLine
  } cases[] = {
      {"DOORCONF.CFG", "PCB14", "", "", 0, ""},
      {"  doorconf.cfg irq=4 addr=&h2f8 network", "PCB14", "IRQ=4", "ADDR=&H2F8", 1, ""},
      {"DOORCONF.CFG NOLOCAL", "LOCAL", "", "", 0, "NO"},
      {"DOORCONF.CFG LOCAL IRQ=4", "LOCAL", "IRQ=4", "", 0, " "},
      {"DOORCONF.CFG IRQ=4 LOCAL", "LOCAL", "IRQ=4", "", 0, ""},
      {"DOORCONF.CFG LOCAL WILDCAT", "WILDCAT", "", "", 0, " "},
      {"DOORCONF.CFG WILDCAT LOCAL", "WILDCAT", "", "", 0, " "},
      {"DOORCONF.CFG PCB121", "PCB121", "", "", 0, ""},
      {"DOORCONF.CFG PCB122 DOORSYS", "DOORSYS", "", "", 0, " "},
      {"DOORCONF.CFG DOORSYS RBBS", "RBBS", "", "", 0, " "},
      {"DOORCONF.CFG ADDR=&H3E8IRQ=5 X", "PCB14", "IRQ=5", "ADDR=&H3E8X", 0, ""},
      {"DOORCONF.CFG IRQ=3ADDR=&H2E8", "PCB14", "IRQ=3ADDR=&H2E8", "", 0, ""},
      {"DOORCONF.CFG DOOR32", "DOOR32", "", "", 0, ""},
      {"DOORCONF.CFG DOOR32 DOORSYS", "DOOR32", "", "", 0, " "},
      {"DOORCONF.CFG doorsys", "DOORSYS", "", "", 0, ""},
  };
  for (const auto& c : cases) {
    ScratchFolder folder;
    ScratchFolder::Write("DOORCONF.CFG", kConfig);
    TestDoor t;
    Started r = Start(t, c.commandLine);
    ExpectReachedReader(r);
    const auto& s = t.door.st;
    const auto& own = door::DropFields(t.door);
    EXPECT_EQ(own.BoardType, c.boardType) << c.commandLine;
    EXPECT_EQ(t.door.IrqOption, c.irq) << c.commandLine;
    EXPECT_EQ(t.door.AddrOption, c.addr) << c.commandLine;
    EXPECT_EQ(s.NetworkMode, c.network) << c.commandLine;
    EXPECT_EQ(own.CommandLine, c.rest) << c.commandLine;
  }
}

TEST(StartDoor, CommandLineIsUpperCasedAsciiOnly) {
  EXPECT_EQ(NormaliseCommandLine("  door.cfg local \x84x "), "DOOR.CFG LOCAL \x84X ");
  EXPECT_EQ(NormaliseCommandLine(""), "");
}

TEST(StartDoor, BoardTypeFromTheDropFileName) {
  struct Case {
    std::string line1;
    const char* options;
    const char* boardType;
    std::string dropFilePath;
  } cases[] = {
      {"C:\\PCB\\PCBOARD.SYS", "", "PCB14", "C:\\PCB\\PCBOARD.SYS"},
      {"C:\\DOORS\\DOOR.SYS", "", "DOORSYS", "C:\\DOORS\\DOOR.SYS"},
      {"C:\\WC\\CALLINFO.BBS", "", "WILDCAT", "C:\\WC\\CALLINFO.BBS"},
      {"C:\\RBBS\\DORINFO1.DEF", "", "RBBS", "C:\\RBBS\\DORINFO1.DEF"},
      {"C:\\DORINFO\\DOOR.SYS", "", "RBBS", "C:\\DORINFO\\DOOR.SYS"},
      {"C:\\PCB\\NOTES.TXT", "", "PCB14", "C:\\PCB\\NOTES.TXT"},
      {"C:\\PCB\\PCBOARD.SYS", " DOORSYS", "DOORSYS", "C:\\PCB\\PCBOARD.SYS"},
      // Names as sysops write them on Linux: any case, blanks or a stray CR after them.
      {"/bbs/node1/door.sys", "", "DOORSYS", "/bbs/node1/door.sys"},
      {"/bbs/node1/Callinfo.Bbs   ", "", "WILDCAT", "/bbs/node1/Callinfo.Bbs"},
      {"/bbs/node1/dorinfo1.def \r", "", "RBBS", "/bbs/node1/dorinfo1.def"},
      {"C:\\PCB\\DOOR.SYS  ", "", "DOORSYS", "C:\\PCB\\DOOR.SYS"},
      {"  C:\\PCB\\PCBOARD.SYS", "", "PCB14", "  C:\\PCB\\PCBOARD.SYS"},
      {"/bbs/node2/door32.sys", "", "DOOR32", "/bbs/node2/door32.sys"},
      {"C:\\DOORS\\DOOR32.SYS", " DOORSYS", "DOORSYS", "C:\\DOORS\\DOOR32.SYS"},
  };
  for (const auto& c : cases) {
    ScratchFolder folder;
    ScratchFolder::Write("DOOR.CFG", c.line1 + "\r\nBoard\r\nBob\r\nJones\r\n");
    TestDoor t;
    Started r = Start(t, std::string("DOOR.CFG") + c.options);
    ExpectReachedReader(r);
    EXPECT_EQ(door::DropFields(t.door).BoardType, c.boardType) << c.line1;
    EXPECT_EQ(door::DropFields(t.door).DropFilePath, c.dropFilePath) << c.line1;
  }
}

TEST(StartDoor, DropFileOptionReplacesLineOne) {
  struct Case {
    const char* name;
    std::string commandLine;
    const char* dropFilePath;
    const char* boardType;
    const char* irq;
    int network;
    const char* rest;  // what remains of CommandLine
  } cases[] = {
      {"without the option, line 1", "DOOR.CFG", "C:\\PCB\\PCBOARD.SYS", "PCB14", "", 0, ""},
      {"path kept as typed", "door.cfg dropfile=/bbs/Node2/door.sys", "/bbs/Node2/door.sys", "DOORSYS", "", 0,
       ""},
      {"among other options", "DOOR.CFG IRQ=4 DropFile=/bbs/n2/Dorinfo2.def NETWORK", "/bbs/n2/Dorinfo2.def",
       "RBBS", "IRQ=4", 1, ""},
      {"nothing in the path is an option", "DOOR.CFG DROPFILE=/bbs/local/network/irq=9/door32.sys",
       "/bbs/local/network/irq=9/door32.sys", "DOOR32", "", 0, ""},
      {"a board option still wins", "DOOR.CFG DROPFILE=/n2/PCBOARD.SYS DOORSYS", "/n2/PCBOARD.SYS", "DOORSYS",
       "", 0, ""},
      {"empty path", "DOOR.CFG DROPFILE= X", "", "PCB14", "", 0, "X"},
  };
  for (const auto& c : cases) {
    ScratchFolder folder;
    ScratchFolder::Write("DOOR.CFG", kConfig);
    TestDoor t;
    Started r = Start(t, c.commandLine);
    ExpectReachedReader(r);
    const auto& s = t.door.st;
    const auto& own = door::DropFields(t.door);
    EXPECT_EQ(own.DropFilePath, c.dropFilePath) << c.name;
    EXPECT_EQ(own.BoardType, c.boardType) << c.name;
    EXPECT_EQ(t.door.IrqOption, c.irq) << c.name;
    EXPECT_EQ(s.NetworkMode, c.network) << c.name;
    EXPECT_EQ(own.CommandLine, c.rest) << c.name;
    EXPECT_EQ(s.BoardName, "The Wet Spot BBS") << c.name;  // the other lines still come from the file
  }
}

TEST(StartDoor, ConfigurationLinesTakenWhole) {
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"CR LF", "X:\\DOOR.SYS\r\n The Wet Spot \r\nBob\r\nvan Jones\r\nignored\r\n"},
      {"LF only", "X:\\DOOR.SYS\n The Wet Spot \nBob\nvan Jones\n"},
      {"last line unended", "X:\\DOOR.SYS\r\n The Wet Spot \r\nBob\r\nvan Jones"},
      {"ended by ^Z", std::string("X:\\DOOR.SYS\r\n The Wet Spot \r\nBob\r\nvan Jones\r\n\x1a") + "more\r\n"},
  };
  for (const auto& c : cases) {
    ScratchFolder folder;
    ScratchFolder::Write("DOOR.CFG", c.bytes);
    TestDoor t;
    t.door.st.SysopName.clear();
    Started r = Start(t, "DOOR.CFG LOCAL");
    EXPECT_EQ(r.status, -1) << c.name << ": " << r.message;
    const auto& s = t.door.st;
    const auto& own = door::DropFields(t.door);
    EXPECT_EQ(own.DropFilePath, "X:\\DOOR.SYS") << c.name;
    EXPECT_EQ(s.BoardName, " The Wet Spot ") << c.name;
    EXPECT_EQ(own.SysopFirstName, "Bob") << c.name;
    EXPECT_EQ(own.SysopLastName, "van Jones") << c.name;
    EXPECT_EQ(s.SysopName, "Bob van Jones") << c.name;
  }
}

TEST(StartDoor, UnusableConfigurationEndsBeforeAnyReader) {
  struct Case {
    const char* name;
    const char* commandLine;
    std::string message;
  } cases[] = {
      {"three lines", "SHORT.CFG LOCAL",
       "Configuration file ( SHORT.CFG  ) has 3 lines; it needs four: drop file, board name, sysop first and "
       "last name!"},
      {"^Z before the fourth line", "CUT.CFG",
       "Configuration file ( CUT.CFG ) has 3 lines; it needs four: drop file, board name, sysop first and "
       "last name!"},
      {"empty file", "EMPTY.CFG",
       "Configuration file ( EMPTY.CFG ) has 0 lines; it needs four: drop file, board name, sysop first and "
       "last name!"},
      {"a folder", "FOLDER.CFG LOCAL", "Configuration file ( FOLDER.CFG  ) is a folder, not a file!"},
  };
  for (const auto& c : cases) {
    ScratchFolder folder;
    ScratchFolder::Write("SHORT.CFG", "C:\\PCB\\DOOR.SYS\r\nBoard\r\nBob\r\n");
    ScratchFolder::Write("CUT.CFG", "C:\\PCB\\DOOR.SYS\r\nBoard\r\nBob\r\n\x1aJones\r\n");
    ScratchFolder::Write("EMPTY.CFG", "");
    std::filesystem::create_directory("FOLDER.CFG");
    TestDoor t;
    t.door.st.UserName.clear();
    door::DropFields(t.door).DropFilePath.clear();
    Started r = Start(t, c.commandLine);
    EXPECT_EQ(r.status, frame::kExitConfig) << c.name;
    EXPECT_EQ(r.message, c.message) << c.name;
    EXPECT_EQ(door::DropFields(t.door).DropFilePath, "") << c.name;
    EXPECT_EQ(t.door.st.UserName, "") << c.name << ": no login may run";
  }
}

TEST(StartDoor, DefaultsStoredAndWindowsDefined) {
  ScratchFolder folder;
  ScratchFolder::Write("DOORCONF.CFG", kConfig);
  TestDoor t;
  t.clock.SetWall(9, 7, 30);
  auto& s = t.door.st;
  auto& own = door::DropFields(t.door);
  s = frame::DoorState{};
  s.CreditMinutes = 12;
  t.door.win.win = {};
  t.door.win.bell = nullptr;
  Started r = Start(t, "DOORCONF.CFG LOCAL");
  ASSERT_EQ(r.status, -1) << r.message;
  EXPECT_EQ(s.InputColour, 11);
  EXPECT_EQ(s.MenuUpKey, "+");
  EXPECT_EQ(s.MenuDownKey, "-");
  EXPECT_EQ(s.MenuScrollHint, "Use + and - keys to scroll - Press ENTER to select");
  EXPECT_EQ(s.MenuNumberHint, "Type the number of your selection and press ENTER");
  EXPECT_EQ(s.InactivitySeconds, 300);
  ASSERT_EQ(s.ValidChars.size(), 255u);
  for (int i = 0; i < 255; ++i)
    EXPECT_EQ(static_cast<unsigned char>(s.ValidChars[static_cast<size_t>(i)]), i + 1);
  EXPECT_EQ(s.DefaultValidChars, s.ValidChars);
  EXPECT_EQ(s.FileNotFoundText, "File not found - Please report to sysop!");
  EXPECT_EQ(own.EntryTime, "09:07");
  EXPECT_EQ(s.CreditMinutes, 0);
  EXPECT_EQ(s.CurrentWindow, 1);
  EXPECT_EQ(s.VideoSegment, 0xB800);
  const auto& w = t.door.win.win;
  EXPECT_TRUE(w[1].defined && w[1].ansi);
  EXPECT_EQ(w[1].top, 1);
  EXPECT_EQ(w[1].bottom, 23);
  EXPECT_EQ(w[1].right, 80);
  EXPECT_TRUE(w[2].defined && w[2].ansi);
  EXPECT_EQ(w[2].top, 24);
  EXPECT_EQ(w[2].bottom, 25);
  ASSERT_TRUE(t.door.win.bell);
  t.door.win.bell();
  EXPECT_EQ(t.terminal.bells, 1);
}

// The sysop's screen may open only once the caller's line is known: after the drop file was
// read and its line opened, or for the LOCAL option before the local login asks its questions.
TEST(StartDoor, TheTerminalLearnsTheCallersLineOnceItIsKnown) {
  {
    ScratchFolder folder;
    ScratchFolder::Write("DOORCONF.CFG", "DOOR.SYS\r\nThe Wet Spot BBS\r\nBob\r\nJones\r\n");
    std::string drop = "COM1:\r\n38400\r\n8\r\n1\r\nN\r\n0\r\n0\r\n0\r\n0\r\nJOHN SMITH\r\n";
    for (int i = 11; i <= 31; ++i) drop += "1\r\n";
    ScratchFolder::Write("DOOR.SYS", drop);
    TestDoor t;
    t.door.st.BaudRate = 0;  // as a program starts, not the fixture's local mode
    auto line = t.serial.AddLine(1);
    std::string nameThen;
    int opensThen = -1;
    t.terminal.onLineKnown = [&] {
      nameThen = t.door.st.UserName;
      opensThen = line->opens;
    };
    Started r = Start(t, "DOORCONF.CFG");
    ASSERT_EQ(r.status, -1) << r.message;
    EXPECT_EQ(t.terminal.callerLines.size(), 1u);
    EXPECT_EQ(nameThen, "JOHN SMITH");
    EXPECT_EQ(opensThen, 1);
  }
  {
    ScratchFolder folder;
    ScratchFolder::Write("DOORCONF.CFG", kConfig);
    TestDoor t;
    size_t keysThen = 0;
    t.terminal.onLineKnown = [&] {
      if (t.terminal.callerLines.size() == 1) keysThen = t.terminal.keys.size();
    };
    Started r = Start(t, "DOORCONF.CFG LOCAL");
    ASSERT_EQ(r.status, -1) << r.message;
    ASSERT_FALSE(t.terminal.callerLines.empty());
    EXPECT_EQ(t.terminal.callerLines.front(), -1);
    EXPECT_EQ(keysThen, std::string("tester\rn\r").size()) << "before the first question";
  }
}

TEST(StartDoor, MessagesShowOnTheLocalScreen) {
  ScratchFolder folder;
  TestDoor t;
  EXPECT_EQ(testing_support::ExitStatusOf([&] { StartDoor(t.door, ""); }), frame::kExitUsage);
  EXPECT_TRUE(RowStarts(t, 1, "No configuration file given!")) << t.ScreenRow(1);
  EXPECT_EQ(t.door.video.At(1, 1).attr, 12);
  EXPECT_TRUE(RowStarts(t, 2, "Example: DOOR DOORCONF.CFG        (for local or remote use)"))
      << t.ScreenRow(2);
  EXPECT_EQ(t.door.video.At(2, 1).attr, 14);
  EXPECT_TRUE(RowStarts(t, 3, "         DOOR DOORCONF.CFG LOCAL  (for local mode use)")) << t.ScreenRow(3);
  EXPECT_TRUE(RowStarts(t, 4, "         (DOOR is splash; splash --help lists every option)"))
      << t.ScreenRow(4);
  EXPECT_EQ(t.door.video.At(4, 10).attr, 14);
  // And each line in the log a headless door's sysop reads.
  EXPECT_EQ(t.log.lines.size(), 4u);
  EXPECT_EQ(t.log.Count("No configuration file given!"), 1);
}

TEST(StartDoor, AnAttachSocketThatCouldNotBeOpenedIsLogged) {
  ScratchFolder folder;
  ScratchFolder::Write("DOORCONF.CFG", kConfig);
  TestDoor t;
  t.terminal.attachProblem = "splash-node1.sock: Permission denied";
  Started r = Start(t, "DOORCONF.CFG LOCAL");
  ASSERT_EQ(r.status, -1) << r.message;
  EXPECT_EQ(t.log.Count("splash-attach cannot reach this door: splash-node1.sock: Permission denied"), 1)
      << testing::PrintToString(t.log.lines);
}

TEST(StartDoor, FolderMissingOnTheWayCannotBeRead) {
  ScratchFolder folder;
  TestDoor t;
  try {
    StartDoor(t.door, "NODIR/DOOR.CFG LOCAL");
    FAIL();
  } catch (const frame::ProgramEnd& e) {
    EXPECT_EQ(e.status, frame::kExitConfig);
    EXPECT_EQ(e.message.rfind("Configuration file ( NODIR/DOOR.CFG  ) cannot be read: ", 0), 0u) << e.message;
  }
}

TEST(StartDoor, NamesResolveWithoutRegardToCase) {
  ScratchFolder folder;
  std::filesystem::create_directories("bbs/doors");
  ScratchFolder::Write("bbs/doors/door.cfg", "/bbs/door.sys\r\nBoard\r\nBob\r\nJones\r\n");
  TestDoor t;
  t.terminal.Keys("bo\rn\r");
  std::string path = (folder.Path() / "bbs/doors/door.cfg").string();
  EXPECT_EQ(testing_support::ExitStatusOf([&] { StartDoor(t.door, path + " local"); }), -1);
  EXPECT_EQ(t.door.st.BoardName, "Board");
  EXPECT_EQ(t.door.st.UserName, "BO");
}

// The command line is upper-cased, so an upper-case twin that another user made beside the
// sysop's file would be found as written; the name as the board typed it comes first.
TEST(StartDoor, TheNameAsTypedBeatsAnUpperCaseTwin) {
  struct Case {
    const char* typed;
    const char* board;
  } cases[] = {
      {"cfgnode1/door.cfg local", "Sysop's board"},
      {"CFGNODE1/DOOR.CFG local", "Planted twin"},   // typed so: the twin is the file named
      {"CFGNODE2/DOOR.CFG local", "Only spelling"},  // no twin: found without regard to case
      {"cfgnode3/door.cfg local", "Upper only"},
  };
  for (const Case& c : cases) {
    ScratchFolder folder;
    std::filesystem::create_directories("cfgnode1");
    std::filesystem::create_directories("CFGNODE1");
    std::filesystem::create_directories("cfgnode2");
    std::filesystem::create_directories("CFGNODE3");
    ScratchFolder::Write("cfgnode1/door.cfg", "/bbs/door.sys\r\nSysop's board\r\nBob\r\nJones\r\n");
    ScratchFolder::Write("CFGNODE1/DOOR.CFG", "/bbs/door.sys\r\nPlanted twin\r\nEve\r\nX\r\n");
    ScratchFolder::Write("cfgnode2/door.cfg", "/bbs/door.sys\r\nOnly spelling\r\nBob\r\nJones\r\n");
    ScratchFolder::Write("CFGNODE3/DOOR.CFG", "/bbs/door.sys\r\nUpper only\r\nBob\r\nJones\r\n");
    TestDoor t;
    t.terminal.Keys("bo\rn\r");
    EXPECT_EQ(testing_support::ExitStatusOf([&] { StartDoor(t.door, c.typed); }), -1) << c.typed;
    EXPECT_EQ(t.door.st.BoardName, c.board) << c.typed;
  }
}

}  // namespace
}  // namespace door
