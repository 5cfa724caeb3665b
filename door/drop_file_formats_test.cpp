// What every drop-file format shares, walked over the format table: a row added to the table
// is tested here without a line of its own.
#include "door/drop_file_formats.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "door/drop_file_fields.h"
#include "door/drop_file_fixture.h"
#include "tests/support/ordinary_user.h"

namespace door_test {
namespace {

// Each board type's sample (all local logons) and what a file must hold, as the sysop is told.
struct Expected {
  const char* boardType;
  const char* sample;
  const char* startNeed;  // the end of the too-short message at start-up
  const char* closeNeed;  // ... and at closing ("" when nothing is written back)
  int closeLines;         // lines (or bytes) the writer still needs
};
const Expected kExpected[] = {
    {"PCB14", "PCBOARD.SYS", "not the 128-byte record", "not the 128-byte record", 128},
    {"PCB121", "PCBOARD.SYS", "not the 128-byte record", "not the 128-byte record", 128},
    {"PCB122", "PCBOARD.SYS", "not the 128-byte record", "not the 128-byte record", 128},
    {"DOORSYS", "DOOR.SYS", "before line 19 (minutes left)", "before line 5 (fixed line speed)", 5},
    {"RBBS", "DORINFO1.DEF", "before line 12 (minutes left)", "before line 10 (graphics)", 10},
    {"WILDCAT", "CALLINFO.BBS", "before line 29 (port)", "before line 2 (speed code)", 2},
    {"DOOR32", "DOOR32.SYS", "before line 9 (minutes left)", "", 0},
};

// PCBoard 12 boards are long gone and left no sample: a local logon as they wrote it.
std::string Pcboard12Record() {
  std::string r(128, ' ');
  auto patch = [&r](size_t at, const std::string& bytes) { r.replace(at, bytes.size(), bytes); };
  patch(0, "-1 0 0 0  LOCALMARY SMITH");
  patch(56, "Y ");
  patch(70, std::string("\x2a\0", 2));
  patch(76, std::string("\0\xc0\x28\x45", 4));  // 2700.0f: 45 minutes
  return r;
}

std::vector<std::string> BoardTypes() {
  std::vector<std::string> types;
  for (const door::DropFileFormat& f : door::DropFileFormats()) types.push_back(f.boardType);
  return types;
}

class DropFileFormatTest : public DropFileTest, public ::testing::WithParamInterface<std::string> {
 protected:
  DropFileFormatTest() {
    for (const Expected& e : kExpected)
      if (GetParam() == e.boardType) expected_ = &e;
    format_ = door::FormatOf(GetParam());
  }
  void SetUp() override {
    ASSERT_NE(format_, nullptr);
    ASSERT_NE(expected_, nullptr) << GetParam() << " needs its line in kExpected";
    sample_ = GetParam().starts_with("PCB12") ? Pcboard12Record() : SampleFile(expected_->sample);
    ASSERT_FALSE(sample_.empty()) << expected_->sample;
  }
  bool IsRecord() const { return !format_->record.empty(); }
  // The sample with its first `count` lines (or bytes of a record) only.
  std::string Cut(int count) const {
    if (IsRecord()) return sample_.substr(0, static_cast<size_t>(count));
    auto lines = door::SplitDropLines(sample_).lines;
    lines.resize(static_cast<size_t>(count));
    return Joined(lines);
  }
  std::string PutSample(const std::string& bytes) { return Put(expected_->sample, bytes, GetParam()); }
  bool ScreenShows(const std::string& text) const {
    for (int row = 1; row <= 23; ++row)
      if (t().ScreenRow(row).find(text.substr(0, 60)) != std::string::npos) return true;
    return false;
  }

  const door::DropFileFormat* format_ = nullptr;
  const Expected* expected_ = nullptr;
  std::string sample_;
};

TEST_P(DropFileFormatTest, TooShortIsRefusedNamingWhatIsMissingBeforeAnyPortOpens) {
  auto line1 = t().serial.AddLine(1);
  auto line2 = t().serial.AddLine(2);
  std::vector<std::pair<std::string, std::string>> cases;  // bytes, what the message says
  if (IsRecord()) {
    for (int size : {0, 1, 80, 127})
      cases.push_back({Cut(size), "it holds " + std::to_string(size) + " bytes, "});
  } else {
    int needed = format_->atStart.count;
    cases.push_back({Cut(needed - 1), "it ends after line " + std::to_string(needed - 1) + ", "});
    cases.push_back({"", "it ends after line 0, "});
    cases.push_back({std::string("\0\xff\x01", 3), "it ends after line 1, "});
  }
  for (const auto& [bytes, says] : cases) {
    std::string path = PutSample(bytes);
    ASSERT_FALSE(Reads()) << bytes.size() << " bytes";
    EXPECT_EQ(ended.status, frame::kExitDropFile);
    EXPECT_EQ(ended.message, "Drop file ( " + path + " ) is too short: " + says + expected_->startNeed);
    EXPECT_TRUE(ScreenShows(ended.message)) << "shown locally too: " << ended.message;
  }
  EXPECT_EQ(line1->opens + line2->opens, 0);
}

TEST_P(DropFileFormatTest, AMissingOrUnreadableFileEndsTheStartWithItsName) {
  door::DropFields(t().door).DropFilePath = dir_ + "/" + expected_->sample;
  door::DropFields(t().door).BoardType = GetParam();
  EXPECT_FALSE(Reads());
  EXPECT_EQ(ended.status, frame::kExitDropFile);
  EXPECT_EQ(ended.message, "Could not find ( " + dir_ + "/" + expected_->sample + " )!");

  door::DropFields(t().door).DropFilePath = dir_;  // a folder where the file should be
  EXPECT_FALSE(Reads());
  EXPECT_EQ(ended.status, frame::kExitDropFile);
  EXPECT_EQ(ended.message, "Could not read ( " + dir_ + " ): is a folder");
}

// A door killed while writing the file back left its temporary file; only one door runs on a
// drop file, so the next one to read it clears them away (and nothing else).
TEST_P(DropFileFormatTest, TemporariesAKilledDoorLeftAreRemovedWhenTheFileIsRead) {
  PutSample(sample_);
  const std::string name = expected_->sample;
  const std::vector<std::string> stale = {"." + name + ".a1B2c3", "." + name + ".ZZZZZZ"};
  const std::vector<std::string> kept = {"." + name + ".keep", ".OTHER.SYS.a1B2c3", name + ".a1B2c3"};
  for (const auto& f : stale) std::ofstream(dir_ + "/" + f) << "x";
  for (const auto& f : kept) std::ofstream(dir_ + "/" + f) << "x";
  ASSERT_TRUE(Reads()) << ended.message;
  for (const auto& f : stale) EXPECT_FALSE(std::filesystem::exists(dir_ + "/" + f)) << f;
  for (const auto& f : kept) EXPECT_TRUE(std::filesystem::exists(dir_ + "/" + f)) << f;
}

// Read, then written straight back: the line ends the board used, its mode, and everything
// after the door's lines (or the record) come back as they were. LF-only lines read as CR LF do.
TEST_P(DropFileFormatTest, RoundTripKeepsLineEndsModeAndTheBoardsLaterLines) {
  std::vector<std::string> lineEnds =
      IsRecord() ? std::vector<std::string>{""} : std::vector<std::string>{"\r\n", "\n"};
  // What the reader took from the CR LF file, to compare with the LF one.
  std::string readAs;
  for (const std::string& lineEnd : lineEnds) {
    SCOPED_TRACE(lineEnd == "\n" ? "LF" : "CR LF");
    Fresh();
    std::string bytes = IsRecord()
                            ? sample_ + "sixteen more...."
                            : Joined(door::SplitDropLines(sample_).lines, lineEnd) +
                                  Joined({"BOARD LINE A", "BOARD, LINE B"}, lineEnd) + "\x1a" + "after";
    std::string path = PutSample(bytes);
    ASSERT_EQ(chmod(path.c_str(), 0600), 0);
    ASSERT_TRUE(Reads()) << ended.message;
    EXPECT_EQ(t().door.st.BaudRate, 1) << "the samples are local logons";
    const auto& s = t().door.st;
    const auto& own = door::DropFields(t().door);
    std::string read = s.UserName + "|" + s.City + "|" + std::to_string(own.DropMinutesLeft) + "|" +
                       std::to_string(s.SecurityLevel) + "|" + std::to_string(s.ByteLimit) + "|" +
                       std::to_string(s.NodeNumber);
    if (readAs.empty()) readAs = read;
    EXPECT_EQ(read, readAs);
    EXPECT_FALSE(s.UserName.empty());
    MinutesLeftNow(door::DropFields(t().door).DropMinutesLeft);
    ASSERT_TRUE(Writes()) << writeFailure;
    std::string out = Contents();
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    if (!format_->write) {
      EXPECT_EQ(out, bytes) << "never written back";
    } else if (IsRecord()) {
      ASSERT_EQ(out.size(), bytes.size());
      EXPECT_EQ(out.substr(128), "sixteen more....");
    } else {
      auto before = door::SplitDropLines(bytes);
      auto after = door::SplitDropLines(out);
      EXPECT_EQ(after.lineEnd, lineEnd);
      if (lineEnd == "\n") {
        EXPECT_EQ(out.find('\r'), std::string::npos);
      }
      EXPECT_EQ(after.Count(), before.Count());
      int last = static_cast<int>(format_->lines.size());
      EXPECT_EQ(after.Tail(last), before.Tail(last));
    }
  }
}

TEST_P(DropFileFormatTest, AVanishedOrCutShortFileIsLeftAsItIs) {
  std::string path = PutSample(sample_);
  ASSERT_TRUE(Reads()) << ended.message;
  std::remove(path.c_str());
  if (!format_->write) {
    EXPECT_TRUE(Writes());
    EXPECT_FALSE(std::filesystem::exists(path)) << "nothing to hand back, nothing created";
    return;
  }
  EXPECT_FALSE(Writes());
  EXPECT_EQ(writeFailure, "Could not write back ( " + path + " ): No such file or directory");
  EXPECT_TRUE(ScreenShows(writeFailure)) << writeFailure;
  EXPECT_FALSE(std::filesystem::exists(path));

  std::string cut = Cut(expected_->closeLines - 1);
  PutSample(cut);
  EXPECT_FALSE(Writes());
  EXPECT_NE(writeFailure.find(expected_->closeNeed), std::string::npos) << writeFailure;
  EXPECT_EQ(Contents(), cut) << "a file that is no longer the board's stays as it is";
}

// The reason the system gives comes with the message (what the sysop needs to mend it). The
// write runs in a child that cannot write the folder: an ordinary user's read-only folder, or,
// for root, the folder of someone else.
TEST_P(DropFileFormatTest, AFolderThatCannotBeWrittenGivesItsReason) {
  std::string path = PutSample(sample_);
  ASSERT_TRUE(Reads()) << ended.message;
  bool root = geteuid() == 0;
  ASSERT_EQ(chmod(dir_.c_str(), root ? 0755 : 0555), 0);
  ASSERT_EQ(chmod(path.c_str(), 0644), 0);
  std::string said =
      testing_support::AsOrdinaryUser([&] { return Writes() ? std::string("written") : writeFailure; });
  chmod(dir_.c_str(), 0700);
  ASSERT_NE(said, "root kept") << "the child could not give up root";
  EXPECT_EQ(Contents(), sample_);
  if (!format_->write) {
    EXPECT_EQ(said, "written") << "nothing to write back";
  } else {
    EXPECT_EQ(said, "Could not write back ( " + path + " ): Permission denied");
  }
}

// Every sample is a local logon. On standard input/output that is a terminal or a socket, a
// board running the door on its caller's pty looks the same as a sysop trying it by hand: the
// caller is served there, so the sysop's screen and keys never open on a stranger's line.
TEST_P(DropFileFormatTest, ALocalLogonOnALineServesTheCallerOnStandardInputOutput) {
  for (bool stdioIsALine : {false, true}) {
    Fresh();
    auto line1 = t().serial.AddLine(1);
    auto line2 = t().serial.AddLine(2);
    t().serial.standardIoIsALine = stdioIsALine;
    PutSample(sample_);
    ASSERT_TRUE(Reads()) << ended.message;
    const auto& s = t().door.st;
    if (!stdioIsALine) {
      EXPECT_EQ(s.BaudRate, 1) << "local";
      EXPECT_TRUE(t().serial.named.empty());
      EXPECT_EQ(line1->opens + line2->opens, 0);
      continue;
    }
    EXPECT_EQ(s.BaudRate, 115200);
    ASSERT_TRUE(s.ComPort == 1 || s.ComPort == 2) << s.ComPort;
    EXPECT_EQ(t().serial.named[s.ComPort], "-");
    EXPECT_EQ((s.ComPort == 1 ? line1 : line2)->opens, 1);
    EXPECT_TRUE(t().door.startedRemote);
  }
}

INSTANTIATE_TEST_SUITE_P(EveryFormat, DropFileFormatTest, ::testing::ValuesIn(BoardTypes()),
                         [](const auto& info) { return info.param; });

TEST(DropFileFormats, RowsByNameAndOption) {
  EXPECT_EQ(door::FormatOf("LOCAL"), nullptr);
  EXPECT_EQ(door::FormatOf("PCB12"), nullptr);
  for (const door::DropFileFormat& f : door::DropFileFormats()) {
    EXPECT_EQ(door::FormatOf(f.boardType), &f);
    EXPECT_NE(f.lines.empty(), f.record.empty()) << f.boardType << ": lines or a record";
    EXPECT_TRUE(f.parse) << f.boardType;
    EXPECT_EQ(f.write != nullptr, f.atClose.count > 0) << f.boardType;
  }
  struct Case {
    const char* path;
    const char* boardType;
  } cases[] = {
      {"C:\\PCB\\PCBOARD.SYS", "PCB14"},     {"/bbs/door.sys", "DOORSYS"},  {"/bbs/DOOR32.SYS", "DOOR32"},
      {"/bbs/callinfo.bbs", "WILDCAT"},      {"/bbs/dorinfo1.def", "RBBS"}, {"C:\\DORINFO\\DOOR.SYS", "RBBS"},
      {"C:\\DORINFO\\CALLINFO.BBS", "RBBS"}, {"/bbs/notes.txt", "kept"},
  };
  for (const auto& c : cases) EXPECT_EQ(door::BoardTypeOfName(c.path, "kept"), c.boardType) << c.path;
}

}  // namespace
}  // namespace door_test
