#include "door/closing.h"

#include <gtest/gtest.h>

#include "door/program_end.h"
#include "door/scratch_folder.h"
#include "tests/support/fakes.h"

namespace door {
namespace {

using testing_support::TestDoor;

ProgramEnd Close(TestDoor& t) {
  try {
    CloseDoor(t.door);
  } catch (const ProgramEnd& e) {
    return e;
  }
  ADD_FAILURE() << "CloseDoor returned";
  return {};
}

TEST(CloseDoor, LocalEndsWithStatusZeroAndWritesNothing) {
  ScratchFolder folder;
  TestDoor t;
  t.door.st.BoardType = "LOCAL";
  t.door.st.DropFilePath = "DOOR.SYS";
  ProgramEnd end = Close(t);
  EXPECT_EQ(end.status, kExitOk);
  EXPECT_EQ(end.message, "");
  EXPECT_EQ(t.door.closingDepth, 1);
  EXPECT_TRUE(t.door.dropFileWritten);
  EXPECT_FALSE(std::filesystem::exists("DOOR.SYS"));
}

}  // namespace
}  // namespace door
