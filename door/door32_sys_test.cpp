#include "door/door32_sys.h"

#include <pty.h>
#include <sys/socket.h>
#include <unistd.h>

#include "door/drop_file_fields.h"
#include "door/drop_file_fixture.h"

namespace door_test {
namespace {

std::vector<std::string> BoardLines(const std::string& commType, const std::string& handle) {
  return {commType, handle, "38400", "Mystic 1.12 A48", "42", "Smith, John", "JSMITH", "30", "55", "1", "2"};
}

class Door32SysTest : public DropFileTest {
 protected:
  void PutLines(const std::vector<std::string>& lines, const std::string& lineEnd = "\r\n") {
    Put("door32.sys", Joined(lines, lineEnd), "DOOR32");
  }
  bool ReadsFile() { return Reads(); }
};

TEST_F(Door32SysTest, ReadsEveryFieldAndNamesTheSocket) {
  int sv[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
  t().serial.AddLine(1);
  PutLines(BoardLines("2", std::to_string(sv[0])), "\n");
  ASSERT_TRUE(ReadsFile()) << ended.message;
  const auto& s = t().door.st;
  const auto& own = door::DropFields(t().door);
  ExpectLine(38400, 1, 8, "comm type 2");
  EXPECT_EQ(t().serial.named[1], "fd:" + std::to_string(sv[0]));
  EXPECT_EQ(own.UserRecordNumber, 42);
  EXPECT_EQ(s.UserName, "Smith, John");
  EXPECT_EQ(s.UserFirstName, "Smith,");
  EXPECT_EQ(s.SecurityLevel, 30);
  EXPECT_EQ(own.DropMinutesLeft, 55);
  EXPECT_EQ(s.GraphicsMode, 1);
  EXPECT_EQ(s.NodeNumber, 2);
  EXPECT_EQ(s.PageBell, 0);
  close(sv[0]);
  close(sv[1]);
}

TEST_F(Door32SysTest, LinesTheFileLeavesOutOrFillsOddly) {
  struct Case {
    const char* name;
    std::vector<std::string> lines;
    int32_t baud;
    int graphics, node;
    const char* userName;
  } cases[] = {
      {"local, nine lines: ASCII on node 1",
       {"0", "0", "0", "X", "1", "Ann Lee", "AL", "10", "20"},
       1,
       0,
       1,
       "Ann Lee"},
      {"emulation 4 is ANSI too",
       {"0", "0", "0", "X", "1", "Ann Lee", "AL", "10", "20", "4", "3"},
       1,
       1,
       3,
       "Ann Lee"},
      {"no real name: the alias",
       {"0", "0", "0", "X", "1", "  ", "Wanderer", "10", "20", "0", "1"},
       1,
       0,
       1,
       "Wanderer"},
      {"serial comm type takes the configured port",
       {"1", "1234", "19200", "X", "1", "Ann", "A", "10", "20"},
       19200,
       0,
       1,
       "Ann"},
      {"a speed no UART has", {"1", "0", "0", "X", "1", "Ann", "A", "10", "20"}, 115200, 0, 1, "Ann"},
  };
  for (const auto& c : cases) {
    Fresh();
    t().serial.AddLine(1);
    PutLines(c.lines);
    ASSERT_TRUE(ReadsFile()) << c.name << ": " << ended.message;
    const auto& s = t().door.st;
    EXPECT_EQ(s.BaudRate, c.baud) << c.name;
    EXPECT_EQ(s.GraphicsMode, c.graphics) << c.name;
    EXPECT_EQ(s.NodeNumber, c.node) << c.name;
    EXPECT_EQ(s.UserName, c.userName) << c.name;
    EXPECT_TRUE(t().serial.named.empty()) << c.name;
  }
}

TEST(Door32Line, CommTypeAndHandle) {
  struct Case {
    const char* name;
    double commType, handle;
    bool stdinIsSysop, stdioNamed, lineNamed;
    bool remote;
    const char* lineName;
    bool problem;
  } cases[] = {
      {"local by hand", 0, 0, true, false, false, false, "", false},
      {"type 0, handle -1, a board's pty on stdin", 0, -1, false, false, false, true, "-", false},
      {"type 0, handle -1, the sysop's own terminal", 0, -1, true, false, false, false, "", false},
      {"type 0, handle -1, sysop named stdio", 0, -1, true, true, true, true, "-", false},
      {"type 0, handle -1, the sysop named a line", 0, -1, false, false, true, true, "", false},
      {"type 0 with a real handle is local", 0, 5, false, false, false, false, "", false},
      {"telnet socket", 2, 5, true, false, false, true, "fd:5", false},
      {"telnet socket wins over a named line", 2, 5, false, false, true, true, "fd:5", false},
      // Boards that write comm type 2 and handle -1 for every door: as 0/-1.
      {"type 2, handle -1, a board's pty on stdin", 2, -1, false, false, false, true, "-", false},
      {"type 2, handle -1, the sysop named a line", 2, -1, false, false, true, true, "", false},
      {"type 2, handle -1, sysop named stdio", 2, -1, true, true, true, true, "-", false},
      {"type 2, handle -1, the sysop's own terminal", 2, -1, true, false, false, false, "", false},
      {"telnet with another negative handle", 2, -2, false, false, false, true, "", true},
      {"telnet with a fraction", 2, 4.5, false, false, false, true, "", true},
      {"unknown comm type", 3, 5, false, false, false, false, "", true},
  };
  for (const auto& c : cases) {
    door::LineFacts facts;
    facts.stdinIsSysop = c.stdinIsSysop;
    facts.stdioNamed = c.stdioNamed;
    facts.lineNamed = c.lineNamed;
    door::Door32Line line = door::ChooseDoor32Line(c.commType, c.handle, facts);
    EXPECT_EQ(line.remote, c.remote) << c.name;
    EXPECT_EQ(line.lineName, c.lineName) << c.name;
    EXPECT_EQ(!line.problem.empty(), c.problem) << c.name << ": " << line.problem;
  }
}

TEST_F(Door32SysTest, AHandleThatIsNoSocketEndsWithOneMessage) {
  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  int master = -1, slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  struct Case {
    std::string handle;
    std::string says;
  } cases[] = {
      {"987", "line 2: descriptor 987 is not open!"},
      {std::to_string(pipeFds[0]), "is neither a socket nor a terminal!"},
      {"-5", "line 2: comm type 2 needs a socket handle, not -5!"},
      {std::to_string(slave), "line 2: descriptor " + std::to_string(slave) + " is not a socket!"},
  };
  for (const auto& c : cases) {
    Fresh();
    t().serial.AddLine(1);
    PutLines(BoardLines("2", c.handle));
    ASSERT_FALSE(ReadsFile()) << c.handle;
    EXPECT_EQ(ended.status, frame::kExitDropFile) << c.handle;
    EXPECT_NE(ended.message.find(c.says), std::string::npos) << ended.message;
    EXPECT_TRUE(t().serial.Line(1)->opens == 0) << "no line opened for " << c.handle;
  }
  for (int fd : {pipeFds[0], pipeFds[1], master, slave}) close(fd);
}

TEST_F(Door32SysTest, SampleIsALocalLogon) {
  Put("DOOR32.SYS", SampleFile("DOOR32.SYS"), "DOOR32");
  ASSERT_TRUE(ReadsFile()) << ended.message;
  ExpectLine(1, 0, 8, "comm type 0, handle 0");
  EXPECT_EQ(t().door.st.UserName, "MARY SMITH");
  EXPECT_EQ(door::DropFields(t().door).DropMinutesLeft, 45);
}

}  // namespace
}  // namespace door_test
