// Files another user could have planted in a folder others can write: links, lock files, FIFOs.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "files/append.h"
#include "files/descriptor.h"
#include "files/lock.h"
#include "files/paths.h"
#include "files/private_file.h"
#include "files/read.h"
#include "files/replace.h"
#include "tests/support/ordinary_user.h"
#include "tests/support/temp_folder.h"

namespace files {
namespace {

namespace fs = std::filesystem;
using testing_support::TempFolder;

constexpr uid_t kOtherUser = 65534;  // nobody

// A link as another user would have left it; only root can give a link away.
void PlantLink(const std::string& target, const std::string& link) {
  fs::create_symlink(target, link);
  ASSERT_EQ(::lchown(link.c_str(), kOtherUser, kOtherUser), 0);
}

#define SKIP_UNLESS_ROOT() \
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a link to another user"

TEST(FollowLinks, OwnLinksAreFollowedToTheEnd) {
  TempFolder t;
  fs::create_directories(t.File("shared"));
  t.Write("shared/SYSOP.DAT", "x");
  fs::create_symlink("shared/SYSOP.DAT", t.File("hop"));  // relative: from the link's own folder
  fs::create_directories(t.File("board"));
  fs::create_symlink("../hop", t.File("board/SYSOP.DAT"));
  std::string target, error;
  ASSERT_TRUE(FollowLinks(t.File("board/SYSOP.DAT"), target, &error)) << error;
  EXPECT_EQ(fs::canonical(target), fs::canonical(t.File("shared/SYSOP.DAT")));
  ASSERT_TRUE(FollowLinks(t.File("shared/SYSOP.DAT"), target));
  EXPECT_EQ(target, t.File("shared/SYSOP.DAT")) << "no link: its own target";
  ASSERT_TRUE(FollowLinks(t.File("none"), target));
  EXPECT_EQ(target, t.File("none"));

  fs::create_symlink("loop", t.File("loop"));
  EXPECT_FALSE(FollowLinks(t.File("loop"), target, &error));
  EXPECT_EQ(error, t.File("loop") + ": Too many levels of symbolic links");
}

TEST(FollowLinks, AnotherUsersLinkOnlyInAFolderNobodyElseCanWrite) {
  SKIP_UNLESS_ROOT();
  TempFolder t;
  t.Write("secret", "root only");
  ASSERT_EQ(::chmod(t.Path().c_str(), 0777), 0);
  PlantLink(t.File("secret"), t.File("SYSOP.DAT"));
  std::string target, error;
  EXPECT_FALSE(FollowLinks(t.File("SYSOP.DAT"), target, &error));
  EXPECT_EQ(error, t.File("SYSOP.DAT") +
                       ": a symbolic link of another user, in a folder others can write; not followed");
  // Sticky or group-writable is still open to others.
  for (mode_t mode : {01777, 0775}) {
    ASSERT_EQ(::chmod(t.Path().c_str(), mode), 0);
    EXPECT_FALSE(FollowLinks(t.File("SYSOP.DAT"), target)) << std::oct << mode;
  }
  // Where only root can write, nobody else can have put it there.
  ASSERT_EQ(::chmod(t.Path().c_str(), 0755), 0);
  ASSERT_TRUE(FollowLinks(t.File("SYSOP.DAT"), target, &error)) << error;
  EXPECT_EQ(target, t.File("secret"));
}

// A folder link on the way is judged like the last component: in its own folder, by its owner.
TEST(FollowLinks, EveryLinkOnTheWayIsChecked) {
  SKIP_UNLESS_ROOT();
  TempFolder t;
  ASSERT_EQ(::chmod(t.Path().c_str(), 0777), 0);  // a world-writable spool folder
  fs::create_directories(t.File("hers"));
  t.Write("hers/DOOR.SYS", "her drop file");
  fs::create_directories(t.File("real"));
  t.Write("real/DOOR.SYS", "the board's");
  PlantLink(t.File("hers"), t.File("node1"));
  fs::create_symlink("real", t.File("node2"));  // the door's own: followed, relative to its folder
  fs::create_symlink("node2", t.File("node3"));

  std::string target, error;
  EXPECT_FALSE(FollowLinks(t.File("node1/DOOR.SYS"), target, &error));
  EXPECT_EQ(error, t.File("node1") +
                       ": a symbolic link of another user, in a folder others can write; not followed");
  ASSERT_TRUE(FollowLinks(t.File("node3/DOOR.SYS"), target, &error)) << error;
  EXPECT_EQ(target, t.File("real/DOOR.SYS")) << "no link left on the way";
  ASSERT_TRUE(FollowLinks(t.File("node3/missing/x"), target, &error)) << error;
  EXPECT_EQ(target, t.File("real/missing/x"));

  std::string out;
  EXPECT_FALSE(ReadWholeFile(t.File("node1/DOOR.SYS"), out, &error));
  EXPECT_FALSE(AtomicReplace(t.File("node1/DOOR.SYS"), "written back", &error));
  EXPECT_FALSE(AppendRecord(t.File("node1/DOOR.SYS"), "x", &error));
  EXPECT_EQ(t.Read("hers/DOOR.SYS"), "her drop file");
  ASSERT_TRUE(AtomicReplace(t.File("node3/DOOR.SYS"), "written back", &error)) << error;
  EXPECT_EQ(t.Read("real/DOOR.SYS"), "written back");

  // A folder swapped for a link after the check is refused at the open itself.
  std::string why;
  int err = 0;
  EXPECT_EQ(OpenPlainFile(t.File("node2/DOOR.SYS"), O_RDONLY, 0, &why, &err), -1);
  EXPECT_EQ(err, ELOOP);
}

// A planted link makes the door read, write or create nothing of its choosing.
TEST(PlantedLink, NothingIsReadWrittenOrCreatedThroughIt) {
  SKIP_UNLESS_ROOT();
  TempFolder t;
  ASSERT_EQ(::chmod(t.Path().c_str(), 0777), 0);
  t.Write("secret", "root only");
  ASSERT_EQ(::chmod(t.File("secret").c_str(), 0600), 0);
  PlantLink(t.File("secret"), t.File("SYSOP.DAT"));
  PlantLink(t.File("created"), t.File("SYSOP.DNK"));

  std::string out = "untouched", error;
  EXPECT_FALSE(ReadWholeFile(t.File("SYSOP.DAT"), out, &error));
  EXPECT_EQ(out, "");
  EXPECT_NE(error.find("not followed"), std::string::npos) << error;
  bool missing = false;
  EXPECT_FALSE(ReadWholeFile(t.File("sysop.dat"), out, &error, &missing))
      << "resolved case-blind, refused all the same";
  EXPECT_FALSE(missing);

  EXPECT_FALSE(AtomicReplace(t.File("SYSOP.DAT"), "planted", &error));
  EXPECT_FALSE(AppendRecord(t.File("SYSOP.DNK"), "planted", &error));
  EXPECT_EQ(t.Read("secret"), "root only");
  EXPECT_FALSE(fs::exists(fs::symlink_status(t.File("created"))));
  EXPECT_TRUE(fs::is_symlink(t.File("SYSOP.DAT")));
  int entries = 0;
  for ([[maybe_unused]] auto& e : fs::directory_iterator(t.Path())) ++entries;
  EXPECT_EQ(entries, 3) << "no temporary file left either";
}

TEST(FileLock, APlantedLinkOrDeviceIsNeverTheLock) {
  TempFolder t;
  // Any link at the lock's name, planted or not: the lock is a plain file or nothing.
  fs::create_symlink(t.File("elsewhere"), t.File("SYSOP.LCK"));
  {
    FileLock lock(t.File("SYSOP.LCK"), 100);
    EXPECT_FALSE(lock.Held());
    EXPECT_EQ(lock.Error(), t.File("SYSOP.LCK") + ": is a symbolic link; the lock must be a plain file");
  }
  EXPECT_FALSE(fs::exists(fs::symlink_status(t.File("elsewhere"))));

  ASSERT_EQ(::mkfifo(t.File("FIFO.LCK").c_str(), 0666), 0);
  FileLock fifo(t.File("FIFO.LCK"), 100);  // must not wait for a writer
  EXPECT_FALSE(fifo.Held());
  EXPECT_EQ(fifo.Error(), t.File("FIFO.LCK") + ": is not a plain file; the lock must be one");
}

// The reason given is the system's for the call that failed: a folder the door may not write,
// without a lock file in it yet, is "Permission denied", never "No such file or directory".
TEST(FileLock, AFolderWithoutWritePermissionSaysSo) {
  TempFolder t;
  fs::create_directories(t.File("ro"));
  ASSERT_EQ(::chmod(t.File("ro").c_str(), 0555), 0);
  ASSERT_EQ(::chmod(t.Path().c_str(), 0755), 0);
  const std::string lock = t.File("ro/SYSOP.LCK");
  std::string said = testing_support::AsOrdinaryUser([&] {
    FileLock l(lock, 100);
    return l.Held() ? std::string("held") : l.Error();
  });
  EXPECT_EQ(said, lock + ": Permission denied");
}

// A child that gives root up and keeps the lock file open for reading with a read lock and a
// flock, as any user who could read it could; it holds them until killed.
pid_t ReaderHoldingTheLockFile(const std::string& path, int& ready) {
  int fds[2];
  if (::pipe(fds) != 0) return -1;
  pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    char said = 'n';
    if (::setgid(kOtherUser) == 0 && ::setuid(kOtherUser) == 0) {
      int fd = ::open(path.c_str(), O_RDONLY);
      struct flock fl {};
      fl.l_type = F_RDLCK;
      fl.l_whence = SEEK_SET;
      if (fd >= 0 && ::fcntl(fd, F_OFD_SETLK, &fl) == 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0) said = 'y';
    }
    (void)!::write(fds[1], &said, 1);
    for (;;) ::pause();
  }
  ::close(fds[1]);
  ready = fds[0];
  return pid;
}

// Reading the lock file is not enough to hold the lock: a lock file older versions left
// readable (0644) is replaced by a private one, even while a reader sits on it, and then she
// cannot even open it.
TEST(FileLock, OnlyWhoMayWriteItCanHoldIt) {
  SKIP_UNLESS_ROOT();
  TempFolder t;
  ASSERT_EQ(::chmod(t.Path().c_str(), 0755), 0);
  const std::string lock = t.File("SYSOP.LCK");
  t.Write("SYSOP.LCK", "");
  ASSERT_EQ(::chmod(lock.c_str(), 0644), 0);
  int ready = -1;
  pid_t reader = ReaderHoldingTheLockFile(lock, ready);
  ASSERT_GT(reader, 0);
  char said = 0;
  ASSERT_EQ(::read(ready, &said, 1), 1);
  ASSERT_EQ(said, 'y') << "a reader could lock the old file";
  {
    FileLock held(lock, 2000);
    EXPECT_TRUE(held.Held()) << held.Error();
    struct stat st {};
    ASSERT_EQ(::lstat(lock.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    FileLock second(lock, 100);
    EXPECT_FALSE(second.Held()) << "two holders in one process exclude each other";
  }
  ::kill(reader, SIGKILL);
  ::waitpid(reader, nullptr, 0);
  ::close(ready);
  int entries = 0;
  for ([[maybe_unused]] auto& e : fs::directory_iterator(t.Path())) ++entries;
  EXPECT_EQ(entries, 1) << "no temporary lock file left";

  std::string said2 = testing_support::AsOrdinaryUser([&] {
    FileLock l(lock, 10000);  // refused at once, not after the wait
    return l.Held() ? std::string("held") : l.Error();
  });
  EXPECT_EQ(said2, lock + ": Permission denied");
}

// A node that waited on a lock file another node then replaced holds the lock on the new file,
// never on the old one nobody else will look at.
TEST(FileLock, AWaiterFollowsALockFileReplacedUnderIt) {
  TempFolder t;
  const std::string lock = t.File("SYSOP.LCK");
  t.Write("SYSOP.LCK", "");
  int old = ::open(lock.c_str(), O_RDWR);
  ASSERT_GE(old, 0);
  struct flock fl {};
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  ASSERT_EQ(::fcntl(old, F_OFD_SETLK, &fl), 0);
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  pid_t waiter = ::fork();
  ASSERT_GE(waiter, 0);
  if (waiter == 0) {
    ::close(old);  // the child's copy would keep the old lock
    FileLock l(lock, 5000);
    char said = l.Held() ? 'y' : 'n';
    (void)!::write(fds[1], &said, 1);
    for (;;) ::pause();
  }
  ::usleep(100 * 1000);  // the waiter is waiting on the old file
  t.Write("SYSOP.LCK.new", "");
  ASSERT_EQ(::rename(t.File("SYSOP.LCK.new").c_str(), lock.c_str()), 0);
  ::close(old);
  char said = 0;
  ASSERT_EQ(::read(fds[0], &said, 1), 1);
  EXPECT_EQ(said, 'y');
  int now = ::open(lock.c_str(), O_RDWR);
  ASSERT_GE(now, 0);
  fl = {};
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  EXPECT_EQ(::fcntl(now, F_OFD_SETLK, &fl), -1) << "the waiter holds the file now at the name";
  ::close(now);
  ::kill(waiter, SIGKILL);
  ::waitpid(waiter, nullptr, 0);
  ::close(fds[0]);
  ::close(fds[1]);
}

// Boards whose nodes run as several users of one group share SYSOP.DAT through the group: the
// lock follows the data file's group when that group may write it, and nobody else.
TEST(FileLock, AGroupThatMayWriteTheDataMayHoldTheLock) {
  SKIP_UNLESS_ROOT();
  struct Case {
    mode_t data;
    mode_t lockMode;
    const char* ordinaryUser;
  };
  for (const Case& c : {Case{0664, 0660, "held"}, Case{0644, 0600, "denied"}, Case{0666, 0660, "held"}}) {
    TempFolder t;
    ASSERT_EQ(::chmod(t.Path().c_str(), 0755), 0);
    t.Write("SYSOP.DAT", "x");
    const std::string data = t.File("SYSOP.DAT"), lock = t.File("SYSOP.LCK");
    ASSERT_EQ(::chown(data.c_str(), 0, kOtherUser), 0);
    ASSERT_EQ(::chmod(data.c_str(), c.data), 0);
    { FileLock made(lock, 100, data); }
    struct stat st {};
    ASSERT_EQ(::lstat(lock.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, c.lockMode) << std::oct << c.data;
    if (c.lockMode == 0660) {
      EXPECT_EQ(st.st_gid, kOtherUser);
    }
    std::string said = testing_support::AsOrdinaryUser([&] {
      FileLock l(lock, 100);
      return l.Held() ? std::string("held") : l.Error().ends_with("Permission denied") ? "denied" : l.Error();
    });
    EXPECT_EQ(said, c.ordinaryUser) << std::oct << c.data;
  }
}

TEST(RemoveStaleTemporaries, OnlyTheTemporariesOfThatFile) {
  TempFolder t;
  t.Write("SYSOP.DAT", "data");
  for (const char* name : {".SYSOP.DAT.Ab3dE9", ".SYSOP.DAT.000000", ".SYSOP.DAT.abc12", ".SYSOP.DAT.abc1234",
                           ".SYSOP.INS.Ab3dE9", ".SYSOP.DAT.ab-d12", "SYSOP.DAT.Ab3dE9"})
    t.Write(name, "x");
  fs::create_directories(t.File(".SYSOP.DAT.FOLDER"));
  fs::create_symlink(t.File("SYSOP.DAT"), t.File(".SYSOP.DAT.LinkTo"));
  EXPECT_EQ(RemoveStaleTemporaries(t.File("sysop.dat")), 3);
  EXPECT_FALSE(t.Exists(".SYSOP.DAT.Ab3dE9"));
  EXPECT_FALSE(t.Exists(".SYSOP.DAT.000000"));
  EXPECT_FALSE(fs::exists(fs::symlink_status(t.File(".SYSOP.DAT.LinkTo"))));
  EXPECT_EQ(t.Read("SYSOP.DAT"), "data") << "a link's name goes, never what it points to";
  for (const char* kept : {".SYSOP.DAT.abc12", ".SYSOP.DAT.abc1234", ".SYSOP.INS.Ab3dE9", ".SYSOP.DAT.ab-d12",
                           "SYSOP.DAT.Ab3dE9", ".SYSOP.DAT.FOLDER"})
    EXPECT_TRUE(t.Exists(kept)) << kept;
}

TEST(RemoveStaleTemporaries, BesideTheFileALinkLeadsTo) {
  TempFolder t;
  fs::create_directories(t.File("shared"));
  t.Write("shared/SYSOP.DAT", "data");
  t.Write("shared/.SYSOP.DAT.Ab3dE9", "dead save");
  t.Write(".SYSOP.DAT.Ab3dE9", "not this one's");
  fs::create_symlink("shared/SYSOP.DAT", t.File("SYSOP.DAT"));
  EXPECT_EQ(RemoveStaleTemporaries(t.File("SYSOP.DAT")), 1);
  EXPECT_FALSE(t.Exists("shared/.SYSOP.DAT.Ab3dE9"));
  EXPECT_TRUE(t.Exists(".SYSOP.DAT.Ab3dE9"));
}

}  // namespace
}  // namespace files
