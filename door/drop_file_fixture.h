// A board folder in a temporary directory and a door that reads its drop file, for the
// drop-file tests.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "door/closing.h"
#include "door/drop_file_fields.h"
#include "door/drop_file_formats.h"
#include "door/drop_file_lines.h"
#include "door/start_door.h"
#include "frame/door.h"
#include "frame/exit_status.h"
#include "line/time_accounting.h"
#include "tests/support/fakes.h"

namespace door_test {

// Lines joined with the given line end, each one ended.
inline std::string Joined(const std::vector<std::string>& lines, const std::string& lineEnd = "\r\n") {
  std::string out;
  for (const auto& l : lines) out += l + lineEnd;
  return out;
}

inline std::string SampleFile(const std::string& name) {
  std::ifstream f(std::string(SPLASH_SOURCE_DIR) + "/sample/" + name, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

class DropFileTest : public ::testing::Test {
 protected:
  DropFileTest() {
    char dirTemplate[] = "/tmp/splash-drop-XXXXXX";
    dir_ = mkdtemp(dirTemplate);
    Fresh();
  }
  // A new door for the next case of a table (a door holds at most two open ports).
  void Fresh() {
    td_ = std::make_unique<testing_support::TestDoor>();
    auto& s = t().door.st;
    auto& own = door::DropFields(t().door);
    // As start-up leaves the state before a reader runs.
    s.BaudRate = 0;
    s.ComPort = 0;
    s.UserName.clear();
    s.UserFirstName.clear();
    own.UserLastName.clear();
    s.SysopName.clear();
    own.DropMinutesLeft = 0;
    s.MinutesLeft = 0;
  }
  ~DropFileTest() override {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  // Writes the drop file and points the door at it.
  std::string Put(const std::string& name, const std::string& bytes, const std::string& boardType) {
    std::string path = dir_ + "/" + name;
    std::ofstream(path, std::ios::binary) << bytes;
    door::DropFields(t().door).DropFilePath = path;
    door::DropFields(t().door).BoardType = boardType;
    return path;
  }
  std::string Contents() const {
    std::ifstream f(door::DropFields(t().door).DropFilePath, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
  }
  // Start-up's reading of the drop file of the door's BoardType; the frame::ProgramEnd it
  // throws, if any, lands in `ended`.
  bool Reads() {
    try {
      door::ReadDropFile(t().door);
      return true;
    } catch (const frame::ProgramEnd& e) {
      ended = e;
      return false;
    }
  }
  // The closing's write-back; its message, if it failed, lands in `writeFailure`.
  bool Writes() {
    writeFailure = door::WriteDropFile(t().door);
    return writeFailure.empty();
  }
  // The line the reader chose.
  void ExpectLine(int32_t baud, int comPort, int dataBits, const std::string& why) const {
    EXPECT_EQ(t().door.st.BaudRate, baud) << why;
    EXPECT_EQ(t().door.st.ComPort, comPort) << why;
    EXPECT_EQ(door::DropFields(t().door).DataBits, dataBits) << why;
  }

  // Reads the sample drop file, writes it straight back and compares line by line through the
  // layout: want(item, line as the board wrote it) is the line as the door writes it; the
  // board's lines after the layout come back unchanged.
  template <typename Want>
  void ExpectSampleRoundTrip(const std::string& name, const std::string& boardType, Want want) {
    std::string sample = SampleFile(name);
    Put(name, sample, boardType);
    ASSERT_TRUE(Reads()) << ended.message;
    MinutesLeftNow(door::DropFields(t().door).DropMinutesLeft);
    ASSERT_TRUE(Writes()) << writeFailure;
    std::span<const door::LineItem> layout = door::FormatOf(boardType)->lines;
    auto before = door::SplitDropLines(sample);
    auto after = door::SplitDropLines(Contents());
    ASSERT_EQ(after.Count(), before.Count());
    for (const auto& item : layout)
      EXPECT_EQ(after.Line(item.line), want(item, before.Line(item.line)))
          << "line " << item.line << " (" << item.content << ")";
    int last = static_cast<int>(layout.size());
    EXPECT_EQ(after.Tail(last), before.Tail(last));
  }

  // The minutes the writers see as left now.
  void MinutesLeftNow(int minutes) {
    line::StartTimeAccount(t().door.minutes, minutes);
    t().door.st.MinutesLeft = minutes;
  }

  testing_support::TestDoor& t() { return *td_; }
  const testing_support::TestDoor& t() const { return *td_; }

  std::unique_ptr<testing_support::TestDoor> td_;
  frame::ProgramEnd ended{-1, ""};
  std::string writeFailure;
  std::string dir_;
};

}  // namespace door_test
