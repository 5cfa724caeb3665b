#include "platform/attach_terminal.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "tests/support/platform_fakes.h"
#include "tests/support/temp_folder.h"

namespace platform {
namespace {

using testing_support::FakeClock;
using testing_support::FakeTerminal;
using testing_support::TempFolder;

int Connect(const std::string& path) {
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// The sysop's end of the socket, reading what the door sends.
struct Client {
  explicit Client(const std::string& path) : fd(Connect(path)) {}
  ~Client() {
    if (fd >= 0) ::close(fd);
  }
  void Send(const std::string& bytes) {
    ASSERT_EQ(::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL), ssize_t(bytes.size()));
  }
  // Messages until none arrives for a moment (bounded); false when the door closed.
  bool Read(AttachTerminal& door, int rounds = 5) {
    bool open = true;
    for (int i = 0; i < rounds && open; ++i) {
      std::vector<WaitFd> fds;
      door.WaitFds(fds);
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, 20) <= 0) continue;
      char buf[8192];
      ssize_t n = ::recv(fd, buf, sizeof buf, 0);
      if (n <= 0) {
        open = false;
        break;
      }
      decoder.Feed(std::string_view(buf, size_t(n)), messages);
    }
    for (const auto& m : messages) ApplyScreen(m, screen);
    return open;
  }
  bool Got(attach::Type t) const {
    for (const auto& m : messages)
      if (m.type == uint8_t(t)) return true;
    return false;
  }
  int fd;
  attach::Decoder decoder;
  std::vector<attach::Message> messages;
  VideoBuffer screen;
};

VideoBuffer Showing(const std::string& text) {
  VideoBuffer v;
  for (size_t i = 0; i < text.size(); ++i) v.At(24, int(i) + 1).ch = uint8_t(text[i]);
  ++v.generation;
  return v;
}

struct AttachTest : ::testing::Test {
  AttachTest() {
    auto fake = std::make_unique<FakeTerminal>(clock);
    own = fake.get();
    door = std::make_unique<AttachTerminal>(std::move(fake), folder.Path(), true);
  }
  // The attached sysop types F5 and the door reads it, as a wait loop would.
  void AskForShell(Client& c) {
    ASSERT_TRUE(c.Read(*door));
    c.Send(attach::EncodeKey(keys::F5));
    ASSERT_TRUE(c.Read(*door));
    ASSERT_EQ(door->LocalKey(), keys::F5);
  }
  FakeClock clock;
  TempFolder folder;
  FakeTerminal* own;
  std::unique_ptr<AttachTerminal> door;
};

TEST_F(AttachTest, SocketIsTheNodesOwnerOnlyAndGoesAtTheEnd) {
  door->SetNode(3);
  std::string path = folder.File("splash-node3.sock");
  EXPECT_EQ(door->SocketPath(), path);
  struct stat st {};
  ASSERT_EQ(lstat(path.c_str(), &st), 0);
  EXPECT_TRUE(S_ISSOCK(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  door.reset();
  EXPECT_NE(lstat(path.c_str(), &st), 0);
}

// Another user who may write the folder swaps the new socket for a link to a file of root's
// before the door sets the socket's mode: that file keeps its own.
std::string gSwapSocket, gSwapTarget;
void SwapSocketForLink() {
  ASSERT_EQ(::rename(gSwapSocket.c_str(), (gSwapSocket + ".away").c_str()), 0);
  ASSERT_EQ(::symlink(gSwapTarget.c_str(), gSwapSocket.c_str()), 0);
}

TEST_F(AttachTest, SocketModeIsNeverSetThroughALinkSwappedIn) {
  gSwapSocket = folder.File("splash-node4.sock");
  gSwapTarget = folder.File("victim");
  int fd = ::open(gSwapTarget.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0);
  ::close(fd);
  ASSERT_EQ(::chmod(gSwapTarget.c_str(), 0644), 0);
  SetBeforeSocketModeHook(SwapSocketForLink);
  door->SetNode(4);
  SetBeforeSocketModeHook(nullptr);
  struct stat st {};
  ASSERT_EQ(::stat(gSwapTarget.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
  ASSERT_EQ(::lstat((gSwapSocket + ".away").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u) << "the socket itself is still the owner's only";
}

TEST_F(AttachTest, EveryNodeNumberADropFileGivesHasItsSocket) {
  for (int node : {0, 65535, 65536, 2147483647}) {
    SCOPED_TRACE(node);
    AttachTerminal t(std::make_unique<FakeTerminal>(clock), folder.Path());
    t.SetNode(node);
    EXPECT_EQ(t.Problem(), "");
    EXPECT_EQ(t.SocketPath(), folder.File("splash-node" + std::to_string(node) + ".sock"));
    Client c(t.SocketPath());
    EXPECT_GE(c.fd, 0);
  }
  AttachTerminal none(std::make_unique<FakeTerminal>(clock), folder.Path());
  none.SetNode(-1);
  EXPECT_EQ(none.Problem(), "no attach socket for node -1");
}

TEST_F(AttachTest, ClientGetsTheWholeScreenThenChangesAndBothScreensShowIt) {
  door->Present(Showing("Node 1  P"));
  door->SetNode(1);
  Client c(door->SocketPath());
  ASSERT_GE(c.fd, 0);
  ASSERT_TRUE(c.Read(*door));
  EXPECT_TRUE(door->ClientAttached());
  ASSERT_TRUE(c.Got(attach::Type::kFrame));
  EXPECT_EQ(c.screen.RowText(24).substr(0, 9), "Node 1  P");

  door->Present(Showing("Node 1   "));
  c.messages.clear();
  ASSERT_TRUE(c.Read(*door));
  EXPECT_TRUE(c.Got(attach::Type::kChanges));
  EXPECT_EQ(c.screen.RowText(24).substr(0, 9), "Node 1   ");
  EXPECT_EQ(own->presented.RowText(24), c.screen.RowText(24));
}

TEST_F(AttachTest, KeysComeAfterTheOwnTerminalsAndGarbageNeverBecomesAKey) {
  door->SetNode(1);
  Client c(door->SocketPath());
  ASSERT_TRUE(c.Read(*door));
  own->Key("L");
  std::string garbage = std::string("\x4b\x01\x00\x00", 4)        // NUL alone: half a function key
                        + std::string("\x4b\x02\x00\x00\x00", 5)  // NUL and no scan code
                        + std::string(
                              "\x4b\x02\x00"
                              "ab",
                              5)                           // two characters are no key
                        + std::string("Z\x01\x00q", 4)     // unknown message
                        + std::string("\x4b\x00\x00", 3);  // empty key
  c.Send(garbage + attach::EncodeKey(keys::F3) + attach::EncodeKey("h"));
  ASSERT_TRUE(c.Read(*door));
  std::vector<std::string> got;
  for (int i = 0; i < 10; ++i) {
    std::string k = door->LocalKey();
    if (k.empty()) break;
    got.push_back(k);
  }
  EXPECT_EQ(got, (std::vector<std::string>{"L", keys::F3, "h"}));
}

TEST_F(AttachTest, AKeyTheWaitsServiceTookInIsQueuedNotLeftOnTheSocket) {
  door->SetNode(1);
  Client c(door->SocketPath());
  ASSERT_TRUE(c.Read(*door));
  EXPECT_FALSE(door->KeysQueued());
  c.Send(attach::EncodeKey("k"));
  // The key reaches the socket; the wait's own service (WaitFds) reads it in.
  for (int i = 0; i < 100 && !door->KeysQueued(); ++i) {
    std::vector<WaitFd> fds;
    door->WaitFds(fds);
    if (!door->KeysQueued()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(door->KeysQueued());
  // Nothing shows on the descriptors any more: only the queue says a key waits.
  std::vector<WaitFd> fds;
  door->WaitFds(fds);
  std::vector<pollfd> p;
  for (const auto& f : fds) p.push_back({f.fd, POLLIN, 0});
  EXPECT_EQ(::poll(p.data(), p.size(), 0), 0);
  EXPECT_EQ(door->LocalKey(), "k");
  EXPECT_FALSE(door->KeysQueued());
}

TEST_F(AttachTest, FloodOfKeysAndGarbageIsBoundedAndTheDoorGoesOn) {
  door->SetNode(1);
  Client c(door->SocketPath());
  ASSERT_TRUE(c.Read(*door));
  std::string flood;
  for (int i = 0; i < 3000; ++i) flood += attach::EncodeKey("a");
  unsigned seed = 7;
  for (int i = 0; i < 20000; ++i) {
    seed = seed * 1103515245u + 12345u;
    flood.push_back(static_cast<char>(seed >> 16));
  }
  // The door reads a little on every pass; the client writes from its own thread.
  std::thread sender([&] { (void)::send(c.fd, flood.data(), flood.size(), MSG_NOSIGNAL); });
  size_t keys = 0;
  PollWaiter waiter;
  for (int pass = 0; pass < 200; ++pass) {
    std::vector<WaitFd> fds;
    door->WaitFds(fds);
    waiter.Wait(fds, 10);
  }
  sender.join();
  // Nobody took keys meanwhile: the queue kept only so many.
  while (!door->LocalKey().empty()) ++keys;
  EXPECT_EQ(keys, AttachTerminal::kMaxKeys);
  EXPECT_TRUE(door->ClientAttached());
  door->Present(Showing("still here"));
}

TEST_F(AttachTest, SecondSysopIsRefusedWithAReasonAndTheFirstStays) {
  door->SetNode(2);
  Client first(door->SocketPath());
  ASSERT_TRUE(first.Read(*door));
  Client second(door->SocketPath());
  EXPECT_FALSE(second.Read(*door));
  ASSERT_EQ(second.messages.size(), 1u);
  EXPECT_EQ(second.messages[0].type, uint8_t(attach::Type::kRefused));
  EXPECT_EQ(second.messages[0].payload, "Another sysop is already attached to node 2.");
  EXPECT_TRUE(door->ClientAttached());

  // After the first detaches, another may attach.
  ::close(first.fd);
  first.fd = -1;
  std::vector<WaitFd> fds;
  door->WaitFds(fds);
  EXPECT_FALSE(door->ClientAttached());
  Client third(door->SocketPath());
  ASSERT_TRUE(third.Read(*door));
  EXPECT_TRUE(door->ClientAttached());
}

TEST_F(AttachTest, StaleSocketIsReplacedButALiveOneOrAPlainFileIsLeftAlone) {
  std::string path = AttachSocketPath(folder.Path(), 1);
  {
    // A door that crashed left its socket behind: nobody listens any more.
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ::close(fd);
  }
  door->SetNode(1);
  EXPECT_EQ(door->SocketPath(), path) << door->Problem();

  // A second door on the same node finds the first one answering.
  AttachTerminal other(std::make_unique<FakeTerminal>(clock), folder.Path());
  other.SetNode(1);
  EXPECT_EQ(other.SocketPath(), "");
  EXPECT_NE(other.Problem().find("another door answers"), std::string::npos);
  other.RemoveSocket();
  struct stat st {};
  EXPECT_EQ(lstat(path.c_str(), &st), 0) << "the live door's socket stays";

  folder.Write("splash-node5.sock", "not a socket");
  AttachTerminal third(std::make_unique<FakeTerminal>(clock), folder.Path());
  third.SetNode(5);
  EXPECT_EQ(third.SocketPath(), "");
  third.RemoveSocket();
  EXPECT_EQ(folder.Read("splash-node5.sock"), "not a socket");
}

int ListenOn(const std::string& path) {
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 4) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

constexpr uid_t kOtherUser = 65534;

// Another user's socket at the door's name, stale or answering: the door neither removes it
// nor takes the name, and says whose it is.
TEST_F(AttachTest, AnotherUsersSocketAtTheNameIsLeftAloneAndNamed) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give a file to another user";
  std::string stale = AttachSocketPath(folder.Path(), 1), live = AttachSocketPath(folder.Path(), 2);
  {
    int fd = ListenOn(stale);
    ASSERT_GE(fd, 0);
    ::close(fd);
  }
  int listening = ListenOn(live);
  ASSERT_GE(listening, 0);
  for (const std::string& path : {stale, live}) {
    ASSERT_EQ(::lchown(path.c_str(), kOtherUser, kOtherUser), 0);
    struct stat before {};
    ASSERT_EQ(lstat(path.c_str(), &before), 0);
    AttachTerminal planted(std::make_unique<FakeTerminal>(clock), folder.Path());
    planted.SetNode(path == stale ? 1 : 2);
    EXPECT_EQ(planted.SocketPath(), "") << path;
    EXPECT_NE(planted.Problem().find("taken by a socket of"), std::string::npos) << planted.Problem();
    EXPECT_NE(planted.Problem().find("65534"), std::string::npos) << planted.Problem();
    planted.RemoveSocket();
    struct stat after {};
    ASSERT_EQ(lstat(path.c_str(), &after), 0) << path;
    EXPECT_EQ(after.st_ino, before.st_ino) << path;
  }
  ::close(listening);
}

// What splash-attach trusts: a listener that is root or the attaching user and owns the socket
// file, and in a folder others can write only the attaching user's own.
TEST(ListenerProblemTest, OwnerOfTheListenerTheFileAndTheFolder) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to act as other users";
  TempFolder folder;
  std::string path = AttachSocketPath(folder.Path(), 1);
  int listening = ListenOn(path);
  ASSERT_GE(listening, 0);
  auto problem = [&](uid_t me) {
    int fd = Connect(path);
    EXPECT_GE(fd, 0);
    std::string why = ListenerProblem(fd, path, me);
    ::close(fd);
    return why;
  };
  const uid_t sysop = 12345;
  EXPECT_EQ(problem(0), "") << "root's own door";
  EXPECT_EQ(problem(sysop), "") << "a root door in a folder only root can write";
  ASSERT_EQ(::chmod(folder.Path().c_str(), 01777), 0);
  EXPECT_NE(problem(sysop).find("can be written by others"), std::string::npos) << problem(sysop);
  EXPECT_EQ(problem(0), "") << "the attaching user's own socket there";
  ASSERT_EQ(::chmod(folder.Path().c_str(), 0700), 0);
  ASSERT_EQ(::lchown(path.c_str(), kOtherUser, kOtherUser), 0);
  EXPECT_NE(problem(0).find("the socket file belongs to"), std::string::npos) << problem(0);
  ::close(listening);
  ::unlink(path.c_str());

  // A listener planted by another user, in a folder everyone may write.
  ASSERT_EQ(::chmod(folder.Path().c_str(), 01777), 0);
  int ready[2], done[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe2(done, O_CLOEXEC), 0);
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(ready[0]);
    ::close(done[1]);
    bool gaveUp = ::setgid(kOtherUser) == 0 && ::setuid(kOtherUser) == 0;
    int fd = gaveUp ? ListenOn(path) : -1;
    (void)!::write(ready[1], fd >= 0 ? "y" : "n", 1);
    char b;
    (void)!::read(done[0], &b, 1);  // until the test has looked, or has ended whatever way
    _exit(0);
  }
  ::close(ready[1]);
  ::close(done[0]);
  char said = 0;
  ASSERT_EQ(::read(ready[0], &said, 1), 1);
  ::close(ready[0]);
  EXPECT_EQ(said, 'y');
  for (uid_t me : {uid_t{0}, sysop}) {
    std::string why = problem(me);
    EXPECT_NE(why.find("runs as"), std::string::npos) << why;
    EXPECT_NE(why.find("65534"), std::string::npos) << why;
    EXPECT_NE(why.find("neither you nor root"), std::string::npos) << why;
  }
  EXPECT_EQ(problem(kOtherUser), "") << "her own socket is hers to attach to";
  ::close(done[1]);
  ::waitpid(child, nullptr, 0);
}

TEST_F(AttachTest, StalledClientIsDroppedAndTheDoorGoesOn) {
  door->SetNode(1);
  Client c(door->SocketPath());
  ASSERT_TRUE(c.Read(*door));
  // The client stops reading; the door keeps changing its whole screen, and its waits send
  // the changes a frame at a time.
  PollWaiter waiter;
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  for (int i = 0; i < 2000 && door->ClientAttached() && std::chrono::steady_clock::now() < until; ++i) {
    VideoBuffer v;
    v.Fill(platform::Cell{uint8_t('A' + i % 26), 7});
    door->Present(v);
    std::vector<WaitFd> fds;
    door->WaitFds(fds);
    waiter.Wait(fds, 100);
  }
  EXPECT_FALSE(door->ClientAttached());
  EXPECT_GT(own->presentCount, 0);
}

TEST_F(AttachTest, ShellRunsInTheClientWhenItsKeyAskedForIt) {
  door->SetNode(1);
  Client c(door->SocketPath());
  ASSERT_NO_FATAL_FAILURE(AskForShell(c));

  // The client answers the shell request from its own thread, as splash-attach would.
  std::thread sysop([&] {
    attach::Decoder d;
    std::vector<attach::Message> got;
    for (int i = 0; i < 200; ++i) {
      pollfd p{c.fd, POLLIN, 0};
      if (::poll(&p, 1, 20) <= 0) continue;
      char buf[8192];
      ssize_t n = ::recv(c.fd, buf, sizeof buf, 0);
      if (n <= 0) return;
      d.Feed(std::string_view(buf, size_t(n)), got);
      for (const auto& m : got) {
        if (m.type == uint8_t(attach::Type::kShell)) {
          c.Send(attach::EncodeKey("x") + attach::EncodeShellDone(7));
          return;
        }
      }
    }
  });
  EXPECT_EQ(door->RunShell(), 7);
  sysop.join();
  EXPECT_EQ(own->shellRuns, 0);
  EXPECT_EQ(door->LocalKey(), "") << "keys typed for the shell are not the door's";

  // A local key asking for the shell runs it on the door's own terminal; what the attached
  // sysop typed meanwhile is dropped with it.
  own->Key(keys::F5);
  ASSERT_EQ(door->LocalKey(), keys::F5);
  own->onShell = [&] { c.Send(attach::EncodeKey(keys::F8)); };
  door->RunShell();
  EXPECT_EQ(own->shellRuns, 1);
  EXPECT_EQ(door->LocalKey(), "");
  EXPECT_TRUE(door->ClientAttached());
}

TEST_F(AttachTest, ShellOffAsksTheAttachedSysopForNone) {
  auto fake = std::make_unique<FakeTerminal>(clock);
  own = fake.get();
  door = std::make_unique<AttachTerminal>(std::move(fake), folder.Path(), false);
  door->SetNode(1);
  Client c(door->SocketPath());
  ASSERT_NO_FATAL_FAILURE(AskForShell(c));
  c.messages.clear();
  EXPECT_EQ(door->RunShell(), -1);
  ASSERT_TRUE(c.Read(*door));
  for (const auto& m : c.messages) EXPECT_NE(m.type, uint8_t(attach::Type::kShell));
}

TEST_F(AttachTest, ClientThatLeavesDuringTheShellLetsTheDoorResume) {
  door->SetNode(1);
  Client c(door->SocketPath());
  ASSERT_NO_FATAL_FAILURE(AskForShell(c));
  std::thread gone([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ::shutdown(c.fd, SHUT_RDWR);
  });
  EXPECT_EQ(door->RunShell(), 0);
  gone.join();
  EXPECT_FALSE(door->ClientAttached());
}

}  // namespace
}  // namespace platform

namespace platform {
namespace {

TEST(AttachSocketPathTest, FolderAndNode) {
  const struct {
    std::string folder;
    int node;
    std::string path;
  } cases[] = {
      {".", 1, "./splash-node1.sock"},
      {"/bbs/", 12, "/bbs/splash-node12.sock"},
      {"", 3, "./splash-node3.sock"},
  };
  for (const auto& c : cases) EXPECT_EQ(AttachSocketPath(c.folder, c.node), c.path);
}

}  // namespace
}  // namespace platform
