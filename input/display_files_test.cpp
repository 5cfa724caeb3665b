#include "input/display_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "console/windows.h"
#include "frame/door.h"
#include "frame/exit_status.h"
#include "line/carrier.h"
#include "line/wait.h"
#include "output/output_primitives.h"
#include "platform/sysop_terminal.h"
#include "serial/serial_driver.h"
#include "tests/support/fakes.h"

namespace input {
namespace {

namespace fs = std::filesystem;

std::string Numbered(int lines) {
  std::string s;
  for (int i = 1; i <= lines; ++i) s += "Line" + std::to_string(100 + i).substr(1) + "\r\n";
  return s;
}
int Count(const std::string& hay, const std::string& needle) {
  int n = 0;
  for (size_t p = hay.find(needle); p != std::string::npos; p = hay.find(needle, p + 1)) ++n;
  return n;
}

// A board folder of its own for each test.
class InBoardFolder : public ::testing::Test {
 protected:
  InBoardFolder() {
    dir = fs::temp_directory_path() / ("splash_display_" + std::to_string(getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  ~InBoardFolder() override { fs::remove_all(dir); }
  std::string Write(const std::string& name, const std::string& bytes) {
    std::ofstream(dir / name, std::ios::binary) << bytes;
    return (dir / name).string();
  }
  std::string Path(const std::string& name) const { return (dir / name).string(); }

  fs::path dir;
};

class DisplayFiles : public InBoardFolder {
 protected:
  testing_support::TestDoor t;
};

TEST_F(DisplayFiles, VariantChoice) {
  struct Case {
    const char* name;
    int graphics, variant;
    bool variantExists;
    bool takesVariant;
  } cases[] = {
      {"ansi caller, variant asked and present", 1, 1, true, true},
      {"plain caller never gets it", 0, 1, true, false},
      {"other graphics modes are not ANSI", 2, 1, true, false},
      {"variant not asked", 1, 0, true, false},
      {"variant missing", 1, 1, false, false},
  };
  for (const auto& c : cases) {
    fs::remove(dir / "TITLEG");
    Write("TITLE", "plain\r\n");
    if (c.variantExists) Write("TITLEG", "ansi\r\n");
    t.door.st.GraphicsMode = c.graphics;
    std::string name = Path("TITLE");
    DisplayFile(t.door.keys, name, c.variant, 0, 0);
    EXPECT_EQ(name, c.takesVariant ? Path("TITLE") + "G." : Path("TITLE")) << c.name;
  }
}

// A caller on the line, for what the display sends.
class DisplayToCaller : public DisplayFiles {
 protected:
  DisplayToCaller() { line = t.ConnectCaller(); }
  // The caller types a key a second after now, once the display is waiting for it.
  void CallerKeyLater(const std::string& key, int64_t afterMs = 1000) {
    line->incoming.push_back({t.clock.MonotonicMs() + afterMs, key});
  }
  std::shared_ptr<testing_support::FakeLine> line;
};

constexpr const char* kMore = "More [Y]es, [N]o, [C]ontinous? ";

TEST_F(DisplayToCaller, LinesEndAtCrLfOrLfAndTheTextAtCtrlZ) {
  std::string name = Write("SCREEN", "one\r\ntwo\nthr@X0Cee\r\n\x1a\x1b[2Jtrailer\r\n");
  DisplayFile(t.door.keys, name, 1, 1, 0);
  EXPECT_EQ(line->sent, "one\r\ntwo\r\nthree\r\n");
}

TEST_F(DisplayToCaller, LastLineWithoutLineEndStillShows) {
  std::string name = Write("SCREEN", "one\r\nlast");
  DisplayFile(t.door.keys, name, 0, 1, 0);
  EXPECT_EQ(line->sent, "one\r\nlast\r\n");
}

TEST_F(DisplayToCaller, LargeFileIsReadPieceByPieceAndSentInLargeWrites) {
  // Lines of every length around the reader's 16 KiB pieces: a CR LF split across two pieces,
  // a ^Z far into the file, and the lines before it each shown once and whole.
  std::string file, shown;
  for (int i = 0; file.size() < 40000; ++i) {
    std::string text = "L" + std::to_string(i) + std::string(static_cast<size_t>(i % 97), '.');
    if (file.size() < 16383 && file.size() + text.size() + 2 > 16383)
      text.resize(16383 - file.size() - 1, '-');
    file += text + "\r\n";
    shown += text + "\r\n";
  }
  ASSERT_EQ(file.substr(16383, 1), "\n");  // the CR ended the first piece
  file += "\x1a" + std::string(20000, 'z') + "\r\n";
  std::string name = Write("BIG", file);
  DisplayFile(t.door.keys, name, 0, 0, 0);
  EXPECT_EQ(line->sent, shown);
  // The ring went to the line whole, not a write per line.
  EXPECT_LE(line->writes, static_cast<int>(shown.size() / 8192) + 2);
}

TEST_F(DisplayToCaller, LineTakingLargeWritesGetsTheDisplayInWritesAboveTheRing) {
  // A socket or standard output: held output queues well past the ring, then one write.
  line->largeWrites = true;
  std::string file;
  for (int i = 0; file.size() < 600000; ++i)
    file += "row " + std::to_string(i) + std::string(60, '#') + "\r\n";
  std::string name = Write("BIG", file);
  DisplayFile(t.door.keys, name, 0, 0, 0);
  EXPECT_TRUE(line->sent == file) << line->sent.size();
  EXPECT_GT(line->largestWrite, static_cast<size_t>(serial::kLargeRingSize) - 8192);
  EXPECT_LE(line->writes, static_cast<int>(file.size() / (serial::kLargeRingSize - 8192)) + 2);
  // Done, the line's ring is back to its own size: an idle door keeps no large one.
  EXPECT_EQ(serial::ComTransmitCapacity(t.door.com, t.door.st.ComPort), serial::kRingSize);
}

TEST_F(DisplayToCaller, AbortKeyStopsALargeWritesDisplayWithinALine) {
  line->largeWrites = true;
  for (const char* key : {" ", "\x0b", "\x18"}) {
    line->sent.clear();
    line->incoming.push_back({0, key});
    std::string name = Write("LONG", Numbered(99) + std::string(300000, '.') + "\r\n" + Numbered(99));
    DisplayFile(t.door.keys, name, 0, 0, 0);
    EXPECT_EQ(line->sent, Numbered(1)) << int(key[0]);
  }
}

TEST_F(DisplayToCaller, LinePacedByItsSpeedIsNeverRunAhead) {
  // A modem on a UART: each line waits until the line took it, so an abort key stops the
  // display within a line on the caller's side, not after a ring's worth at 2400 bit/s.
  line->paced = true;
  std::string name = Write("BIG", Numbered(99) + Numbered(99));
  DisplayFile(t.door.keys, name, 0, 0, 0);
  EXPECT_EQ(Count(line->sent, "Line"), 198);
  EXPECT_GE(line->writes, 198);
}

TEST_F(DisplayToCaller, StalledLineEndsADisplayBoundedAsALostCarrier) {
  line->stalled = true;
  std::string name = Write("BIG", Numbered(99) + Numbered(99) + Numbered(99));
  int64_t start = t.clock.MonotonicMs();
  int status = testing_support::ExitStatusOf([&] { DisplayFile(t.door.keys, name, 0, 0, 0); });
  EXPECT_EQ(status, frame::kExitOk);
  EXPECT_EQ(t.door.st.BaudRate, 1);
  EXPECT_NE(t.RowWith("Carrier Dropped..."), 0);
  // What 8192 bytes need at 2400 bit/s, plus the grace: then the caller counts as gone.
  EXPECT_LT(t.clock.MonotonicMs() - start, 8192 * 10 * 1000 / 2400 + 6000);
}

TEST_F(DisplayToCaller, MorePromptAnswers) {
  struct Case {
    const char* name;
    int lines;
    std::vector<std::string> keys;
    int shown, prompts;
  } cases[] = {
      {"N stops at once", 30, {"N"}, 24, 1},
      {"lower-case n", 30, {"n"}, 24, 1},
      {"C shows the rest without prompts", 50, {"C"}, 50, 1},
      {"lower-case c", 50, {"c"}, 50, 1},
      {"ENTER asks again 24 lines later", 50, {"\r", "\r"}, 50, 2},
      {"any other key is yes", 30, {"q"}, 30, 1},
      {"a 24-line file asks after its last line", 24, {"Y"}, 24, 1},
      {"23 lines never ask", 23, {}, 23, 0},
  };
  for (const auto& c : cases) {
    line->sent.clear();
    for (size_t i = 0; i < c.keys.size(); ++i) CallerKeyLater(c.keys[i], 1000 * static_cast<int64_t>(i + 1));
    std::string name = Write("LONG", Numbered(c.lines));
    DisplayFile(t.door.keys, name, 0, 1, 0);
    EXPECT_EQ(Count(line->sent, "Line"), c.shown) << c.name;
    EXPECT_EQ(Count(line->sent, kMore), c.prompts) << c.name;
    line->incoming.clear();
  }
}

TEST_F(DisplayToCaller, MorePromptGivesItsAnswer) {
  struct Case {
    const char* key;
    const char* answer;
  } cases[] = {{"N", "N"}, {"n", "N"}, {"C", "C"}, {"c", "C"}, {"y", "Y"}, {"q", "Y"}, {"\r", "Y"}};
  for (const auto& c : cases) {
    CallerKeyLater(c.key);
    EXPECT_EQ(MorePrompt(t.door.keys), c.answer) << c.key;
  }
}

TEST_F(DisplayToCaller, NoMorePromptsWhenNotAsked) {
  std::string name = Write("LONG", Numbered(60));
  DisplayFile(t.door.keys, name, 0, 0, 0);
  EXPECT_EQ(Count(line->sent, "Line"), 60);
  EXPECT_EQ(Count(line->sent, "More"), 0);
}

TEST_F(DisplayToCaller, MorePromptRubsItselfOut) {
  CallerKeyLater("c");
  std::string name = Write("LONG", Numbered(24));
  DisplayFile(t.door.keys, name, 0, 1, 0);
  std::string prompt = std::string(kMore) + "c";
  std::string rub;
  for (size_t i = 0; i < prompt.size(); ++i) rub += "\b \b";
  EXPECT_EQ(line->sent, Numbered(24) + prompt + rub);
  int row = 0, col = 0;
  EXPECT_EQ(console::WinGetCursor(t.door.win, 1, row, col), 0);
  EXPECT_EQ(col, 1);
}

TEST_F(DisplayToCaller, AbortKeys) {
  struct Case {
    const char* name;
    std::string key;
    bool local;
    int shown;
  } cases[] = {
      {"caller's blank", " ", false, 1},
      {"caller's Ctrl-K", "\x0b", false, 1},
      {"caller's Ctrl-X", "\x18", false, 1},
      {"caller's other key is ignored", "a", false, 10},
      {"local blank", " ", true, 1},
      {"local Ctrl-X", "\x18", true, 1},
      {"sysop function key is swallowed", platform::keys::F3, true, 10},
  };
  for (const auto& c : cases) {
    line->sent.clear();
    if (c.local)
      t.terminal.Key(c.key);
    else
      line->incoming.push_back({0, c.key});
    std::string name = Write("TEN", Numbered(10));
    DisplayFile(t.door.keys, name, 0, 1, 0);
    EXPECT_EQ(Count(line->sent, "Line"), c.shown) << c.name;
    EXPECT_TRUE(t.terminal.keys.empty()) << c.name;
    EXPECT_EQ(t.terminal.shellRuns, 0) << c.name;
  }
}

TEST_F(DisplayToCaller, MissingFileSaysSoAndStillPauses) {
  CallerKeyLater("x");
  std::string name = Path("NOSUCH");
  DisplayFile(t.door.keys, name, 1, 1, 1);
  EXPECT_EQ(line->sent.substr(0, 43), "File not found - Please report to sysop!\a\r\n");
  EXPECT_NE(line->sent.find("Press [ANY KEY] to continue:x"), std::string::npos);
}

TEST_F(DisplayToCaller, EmptyFileShowsNothingButThePause) {
  CallerKeyLater("\r");
  std::string name = Write("EMPTY", "");
  DisplayFile(t.door.keys, name, 0, 1, 1);
  EXPECT_EQ(line->sent.substr(0, 25 + 6), std::string(25, ' ') + "Press ");
}

// A socket as the door meets one: its hang-up wakes a wait, it takes large writes, and each
// wait tells the driver what the descriptor had (the fake line's due bytes stand in for it).
// Between two waits nothing can come in, so a display sends whole runs of lines at once.
class SocketDevice : public platform::SerialDevice {
 public:
  SocketDevice(std::unique_ptr<platform::SerialDevice> inner, int fd) : inner_(std::move(inner)), fd_(fd) {}
  int Fd() const override { return fd_; }
  bool Configure(const platform::LineFormat& f) override { return inner_->Configure(f); }
  ssize_t Read(uint8_t* buf, size_t n) override { return inner_->Read(buf, n); }
  ssize_t Write(const uint8_t* buf, size_t n) override { return inner_->Write(buf, n); }
  uint8_t ModemStatus() override { return inner_->ModemStatus(); }
  void Drain(int ms) override { inner_->Drain(ms); }
  void Suspend() override { inner_->Suspend(); }
  void Resume() override { inner_->Resume(); }
  void Restore() override { inner_->Restore(); }
  bool HangUpWakes() const override { return true; }
  bool TakesLargeWrites() const override { return true; }

 private:
  std::unique_ptr<platform::SerialDevice> inner_;
  int fd_;
};

class SocketLines : public platform::SerialDeviceFactory {
 public:
  std::unique_ptr<platform::SerialDevice> Open(int port) override {
    auto inner = fake->Open(port);
    if (!inner) return nullptr;
    return std::make_unique<SocketDevice>(std::move(inner), fd);
  }
  testing_support::FakeSerialFactory* fake = nullptr;
  int fd = -1;  // a real descriptor, though only the fake waits ever see it
};

// The same display twice: on a socket, where runs of lines go out whole, and on a line that is
// never quiet between waits, where every line goes out by itself. What the caller gets and
// what the sysop's screen shows must not tell the two apart.
class DisplayOnASocket : public InBoardFolder {
 protected:
  DisplayOnASocket() {
    lines.fake = &t.serial;
    lines.fd = devNull;
    line = t.ConnectCaller();
    t.waiter.onWait = [this] { TellReady(); };
    line::WaitStep(t.door.link, 0);  // the wait at the prompt before: nothing came
    byLine = lineByLine.ConnectCaller();
    byLine->largeWrites = true;
  }
  ~DisplayOnASocket() override { ::close(devNull); }

  // What poll would have said of the socket: writable, and readable once bytes are due.
  void TellReady() {
    bool due = !line->incoming.empty() && line->incoming.front().atMs <= t.clock.MonotonicMs();
    for (serial::Slot& s : t.door.com.slots)
      if (s.port == t.door.st.ComPort) s.ready = static_cast<short>(POLLOUT | (due ? POLLIN : 0));
  }
  // What a display's checks between lines will find: nothing to read, so runs are taken.
  bool Quiet() {
    output::OutputBatch batch(t.door.link);
    return line::NothingToRead(t.door.link) && !t.door.link.terminal.KeysMayWait();
  }
  void BothDisplay(const std::string& name, int morePrompts) {
    DisplayFile(t.door.keys, name.c_str(), 0, morePrompts, 0);
    DisplayFile(lineByLine.door.keys, name.c_str(), 0, morePrompts, 0);
  }
  void ExpectSameScreens(const char* what) {
    EXPECT_TRUE(t.door.video.Screen() == lineByLine.door.video.Screen()) << what;
    EXPECT_EQ(t.door.video.cursorRow, lineByLine.door.video.cursorRow) << what;
    EXPECT_EQ(t.door.video.cursorCol, lineByLine.door.video.cursorCol) << what;
    EXPECT_EQ(t.terminal.bells, lineByLine.terminal.bells) << what;
  }
  // ANSI art as boards draw it: colour changes and block characters, CR LF after each line.
  static std::string Art(int lines, int from = 0) {
    std::string s;
    for (int i = from; i < from + lines; ++i) {
      for (int j = 0; j < 7; ++j)
        s += "\x1b[1;3" + std::to_string((i + j) % 8) + "m" + std::string(9, "\xdb\xb2\xb1\xb0"[(i + j) % 4]);
      s += " " + std::to_string(i) + "\x1b[0m\r\n";
    }
    return s;
  }

  int devNull = ::open("/dev/null", O_RDWR);
  SocketLines lines;
  testing_support::TestDoor t{lines};
  std::shared_ptr<testing_support::FakeLine> line;
  testing_support::TestDoor lineByLine;
  std::shared_ptr<testing_support::FakeLine> byLine;
};

std::string UnixText(std::string text) {
  std::string out;
  for (char c : text)
    if (c != '\r') out += c;
  return out;
}

TEST_F(DisplayOnASocket, RunsOfLinesSendAndShowWhatLineByLineDoes) {
  std::string art = Art(40);
  const struct {
    const char* name;
    std::string file;
  } cases[] = {
      {"CR LF only, over many pieces and ring flushes", Art(3000)},
      {"bare LF lines among them", Art(30) + "bare\n" + Art(30, 30) + "\n\nx\r\n" + "two\nbare\n" + art},
      {"a file with bare LFs only (a Unix text), over many ring flushes", UnixText(Art(3000))},
      {"markup in some lines",
       art + "@X0Ccolour\r\n" + art + "hi @USER@!\r\n@@ at\r\n" + art + "mail@board\r\n" + art},
      {"^Z ends the text", Art(300) + "cut\x1a" + Art(300)},
      {"no line end at the end", Art(300) + "last"},
      {"lines longer than the rings",
       art + std::string(200000, '#') + "\r\n" + std::string(9000, '=') + "\r\n" + art},
      {"empty lines, a CR CR LF and a lone CR", "\r\n\r\nab\r\r\ncd\ref\r\n" + art},
      {"bell, clear and cursor moves",
       "x\a\r\n\x1b[2J\x1b[5;10Hhere\r\n" + art + "\x1b[s\x1b[3Aup\x1b[u\r\n" + art},
      {"long lines wrapping", std::string(1000, 'w') + "\r\n" + art},
      {"only a bare LF", "\n"},
      {"nothing", ""},
  };
  for (const auto& c : cases) {
    line->sent.clear();
    byLine->sent.clear();
    ASSERT_TRUE(Quiet()) << c.name;
    BothDisplay(Write("ART", c.file), 0);
    EXPECT_TRUE(line->sent == byLine->sent)
        << c.name << ": " << line->sent.size() << " " << byLine->sent.size();
    ExpectSameScreens(c.name);
  }
  // The reference is what it always was: each line, with CR LF after it.
  line->sent.clear();
  BothDisplay(Write("ART", "a\r\nb\nc"), 0);
  EXPECT_EQ(line->sent, "a\r\nb\r\nc\r\n");
}

TEST_F(DisplayOnASocket, StatusLineCatchesUpAfterTheLastWaitOfADisplay) {
  // The minute turns in the one wait for room, 128 KiB into the display: the status line shows
  // the new time once the display goes on, whether its lines go out in runs or one by one.
  for (testing_support::TestDoor* door : {&t, &lineByLine}) {
    door->waiter.onWait = [this, door, moved = false]() mutable {
      if (!moved) door->clock.Advance(60000);
      moved = true;
      if (door == &t) TellReady();
    };
  }
  ASSERT_TRUE(Quiet());
  BothDisplay(Write("ART", Art(1500)), 0);
  EXPECT_NE(t.door.video.RowText(25).find("12:01"), std::string::npos) << t.door.video.RowText(25);
  ExpectSameScreens("after the display");
}

TEST_F(DisplayOnASocket, AbortKeyStopsTheDisplayWithinALineOfTheFlushThatSawIt) {
  // Sent as CR LF lines also when the file has bare LFs only: the same bytes reach the caller.
  const std::string sentAs = Art(6000);
  for (const std::string& file : {sentAs, UnixText(sentAs)})
    for (const char* key : {" ", "\x0b", "\x18"}) {
      line->sent.clear();
      line->incoming.clear();
      ASSERT_TRUE(Quiet());
      // The caller's key is there at the first wait after 200000 bytes went to the line.
      size_t seenAt = 0;
      t.waiter.onWait = [&] {
        if (seenAt == 0 && line->sent.size() > 200000) {
          line->incoming.push_back({t.clock.MonotonicMs(), key});
          seenAt = line->sent.size();
        }
        TellReady();
      };
      DisplayFile(t.door.keys, Write("ART", file).c_str(), 0, 0, 0);
      t.waiter.onWait = [this] { TellReady(); };
      ASSERT_GT(seenAt, 0u) << int(key[0]);
      EXPECT_LT(line->sent.size(), sentAs.size()) << int(key[0]);
      EXPECT_EQ(sentAs.compare(0, line->sent.size(), line->sent), 0) << int(key[0]);
      // Beyond what the line had when the key came: the one line that waited for room.
      ASSERT_GT(line->sent.size(), seenAt) << int(key[0]);
      EXPECT_EQ(Count(line->sent.substr(seenAt), "\r\n"), 1) << int(key[0]);
      EXPECT_EQ(line->sent.substr(line->sent.size() - 2), "\r\n") << int(key[0]);
    }
}

TEST_F(DisplayOnASocket, MorePromptStillComesAfterEach24Lines) {
  const struct {
    const char* name;
    std::vector<std::string> keys;
    int prompts;
  } cases[] = {
      {"yes twice", {"y", "y"}, 2},
      {"continuous", {"c"}, 1},
      {"no", {"n"}, 1},
      // Last: after a CR the line is looked at for its LF, so the rest goes line by line.
      {"ENTER twice", {"\r", "\r"}, 2},
  };
  std::string file = Numbered(60);
  for (const auto& c : cases) {
    line->sent.clear();
    byLine->sent.clear();
    for (size_t i = 0; i < c.keys.size(); ++i) {
      int64_t at = t.clock.MonotonicMs() + 1000 * static_cast<int64_t>(i + 1);
      line->incoming.push_back({at, c.keys[i]});
      byLine->incoming.push_back(
          {lineByLine.clock.MonotonicMs() + 1000 * static_cast<int64_t>(i + 1), c.keys[i]});
    }
    ASSERT_TRUE(Quiet()) << c.name;
    BothDisplay(Write("LONG", file), 1);
    EXPECT_TRUE(line->sent == byLine->sent) << c.name << "\n" << line->sent << "\n" << byLine->sent;
    EXPECT_EQ(line->sent.find(kMore), Numbered(24).size()) << c.name;
    EXPECT_EQ(Count(line->sent, kMore), c.prompts) << c.name;
    if (c.prompts == 2) {
      EXPECT_EQ(Count(line->sent, "Line48\r\n" + std::string(kMore)), 1) << c.name;
    }
    ExpectSameScreens(c.name);
    line->incoming.clear();
    byLine->incoming.clear();
  }
}

TEST_F(DisplayFiles, LocalMorePromptAnsweredAtTheKeyboard) {
  std::string text;
  for (int i = 1; i <= 30; ++i) text += "Line" + std::to_string(100 + i).substr(1) + "\r\n";
  std::string name = Write("LONG", text);
  t.terminal.Key("n", t.clock.MonotonicMs() + 1000);
  DisplayFile(t.door.keys, name, 0, 1, 0);
  EXPECT_NE(t.RowWith("Line24"), 0);
  EXPECT_EQ(t.RowWith("Line25"), 0);
  EXPECT_EQ(t.RowWith("More"), 0);  // rubbed out
}

TEST_F(DisplayFiles, LocalScreenShowsTheFileWithItsColours) {
  std::string name = Write("SCREEN", "@X0Ehello @USER@\r\n\x1b[1;32mgreen\r\n");
  DisplayFile(t.door.keys, name, 0, 1, 0);
  EXPECT_EQ(t.ScreenRow(1).substr(0, 16), "hello JOHN SMITH");
  EXPECT_EQ(t.door.video.At(1, 1).attr, 0x0E);
  EXPECT_EQ(t.ScreenRow(2).substr(0, 5), "green");  // raw ANSI rendered by the window
  EXPECT_EQ(t.door.video.At(2, 1).attr & 0x0F, 0x0A);
}

}  // namespace
}  // namespace input
