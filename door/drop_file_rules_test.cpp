#include "door/drop_file_rules.h"

#include <gtest/gtest.h>

#include "door/drop_file_fields.h"
#include "door/scratch_folder.h"
#include "frame/exit_status.h"
#include "tests/support/fakes.h"

namespace door {
namespace {

using testing_support::TestDoor;

TEST(SplitUserName, Table) {
  struct Case {
    const char* name;
    const char* first;
    const char* last;
  } cases[] = {
      {"JOHN SMITH", "JOHN", "SMITH"},
      {"JOHN Q PUBLIC", "JOHN", "Q PUBLIC"},
      {"JOHN  SMITH", "JOHN", " SMITH"},
      {"MERLIN", "MERLIN", "(kept)"},
      {"JOHN ", "JOHN", ""},
      {" JOHN", "", "JOHN"},
  };
  for (const auto& c : cases) {
    TestDoor t;
    t.door.st.UserName = c.name;
    door::DropFields(t.door).UserLastName = "(kept)";
    SplitUserName(t.door.st, door::DropFields(t.door));
    EXPECT_EQ(t.door.st.UserFirstName, c.first) << c.name;
    EXPECT_EQ(door::DropFields(t.door).UserLastName, c.last) << c.name;
  }
}

TEST(NumberText, Table) {
  struct Case {
    double value;
    bool isDouble;
    const char* lineEnd;
    const char* want;
  } cases[] = {
      {8, false, "\r\n", " 8 \r\n"},
      {-1, false, "\r\n", "-1 \r\n"},
      {0, false, "\r\n", " 0 \r\n"},
      {-0.0, false, "\r\n", " 0 \r\n"},
      {32767, false, "\r\n", " 32767 \r\n"},
      {0.5, false, "\r\n", " .5 \r\n"},
      {-0.25, false, "\r\n", "-.25 \r\n"},
      {0.1, false, "\r\n", " .1 \r\n"},
      {1234.5, false, "\r\n", " 1234.5 \r\n"},
      {1.0 / 3, false, "\r\n", " .3333333 \r\n"},
      {1.0 / 3, true, "\r\n", " .3333333333333333 \r\n"},
      {0.1, true, "\r\n", " .1 \r\n"},
      {2.5, true, "\r\n", " 2.5 \r\n"},
      {123456789, true, "\r\n", " 123456789 \r\n"},
      {999, true, "\r\n", " 999 \r\n"},
      {-5, true, "\n", "-5 \n"},
      {8, false, "", " 8 "},
  };
  for (const auto& c : cases)
    EXPECT_EQ(NumberText(c.value, c.isDouble, c.lineEnd), c.want)
        << c.value << (c.isDouble ? " double" : " real");
}

TEST(DropFilePresenceTest, MissingFileEndsTheProgram) {
  ScratchFolder folder;
  ScratchFolder::Write("DOOR.SYS", "x\r\n");
  TestDoor t;
  door::DropFields(t.door).DropFilePath = "DOOR.SYS";
  EXPECT_EQ(testing_support::ExitStatusOf([&] { DropFilePresenceTest(t.door); }), -1);

  std::filesystem::create_directory("sub");
  door::DropFields(t.door).DropFilePath = "sub/DOOR.SYS";
  try {
    DropFilePresenceTest(t.door);
    FAIL() << "a missing drop file must end the program";
  } catch (const frame::ProgramEnd& e) {
    EXPECT_EQ(e.status, frame::kExitDropFile);
    EXPECT_EQ(e.message, "Could not find ( sub/DOOR.SYS )!");
  }
}

void SetColourThree(frame::DoorState& s, DropFileFields&) {
  s.ForeColour = 3;
  s.NodeNumber = 9;
}

TEST(CompleteDoorState, LocalLineOpensNoPortAndEndsInGrey) {
  TestDoor t;
  t.door.st.BaudRate = 1;
  t.door.st.ForeColour = 12;
  CompleteDoorState(t.door, SetColourThree);
  EXPECT_FALSE(t.door.startedRemote);
  EXPECT_EQ(t.door.st.NodeNumber, 9);
  EXPECT_EQ(t.door.st.ForeColour, 7);
  CompleteDoorState(t.door);
  EXPECT_EQ(t.door.st.ForeColour, 7);
}

TEST(CompleteDoorState, RemoteLineMarksTheCallRemote) {
  TestDoor t;
  t.serial.AddLine(1);
  t.door.st.BaudRate = 2400;
  t.door.st.ComPort = 1;
  CompleteDoorState(t.door);
  EXPECT_TRUE(t.door.startedRemote);
  EXPECT_EQ(t.door.st.ForeColour, 7);
}

}  // namespace
}  // namespace door
