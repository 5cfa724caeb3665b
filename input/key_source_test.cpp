#include "input/key_source.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame/door.h"
#include "input/line_input.h"
#include "input/selection_menu.h"
#include "line/time_accounting.h"
#include "platform/sysop_terminal.h"
#include "tests/support/fakes.h"

namespace input {
namespace {

using testing_support::ExitStatusOf;
using testing_support::TestDoor;
using testing_support::TimedBytes;

constexpr int64_t kSecond = 1000;

// Who reads the keys: the source itself, line input, or the highlight bar.
enum class Reader { kKeys, kLoginKeys, kAnswer, kMenu };

struct OrderCase {
  const char* name;
  Reader reader;
  std::vector<TimedBytes> local;   // keys at ms after the start, one per entry
  std::vector<TimedBytes> caller;  // bytes at ms after the start
  int keys;                        // kKeys, kLoginKeys: how many keys to take
  std::string want;                // keys as "L:a@0 C:b@0 S:61@0", the answer, or the choice
  bool ended = false;              // the door ended (inactivity) instead
};

// A key as the table writes it: who, what (a sysop key by its scan code), when.
std::string Describe(const Key& k, int64_t atMs) {
  std::string who = k.from == KeyFrom::kLocal ? "L" : k.from == KeyFrom::kSysop ? "S" : "C";
  std::string what;
  if (k.Sysop()) {
    what = std::to_string(static_cast<unsigned char>(k.text[1]));
  } else {
    for (char c : k.text)
      what += static_cast<unsigned char>(c) < 32 ? "^" + std::string(1, char(c + 64)) : std::string(1, c);
  }
  return who + ":" + what + "@" + std::to_string(atMs);
}

const OrderCase kOrderCases[] = {
    {"a local key before a caller byte", Reader::kKeys, {{0, "a"}}, {{0, "b"}}, 2, "L:a@0 C:b@0"},
    {"the caller's bytes one at a time, in order", Reader::kKeys, {}, {{0, "xy"}}, 2, "C:x@0 C:y@0"},
    {"a sysop key is told apart", Reader::kKeys, {{0, platform::keys::F3}}, {}, 1, "S:61@0"},
    {"a caller's NUL is never a sysop key",
     Reader::kKeys,
     {},
     {{0, std::string("\0;", 2)}},
     2,
     "C:^@@0 C:;@0"},
    {"a key comes at its time", Reader::kKeys, {{1500, "a"}}, {}, 1, "L:a@1500"},
    {"the local login takes no caller bytes", Reader::kLoginKeys, {{2000, "a"}}, {{0, "b"}}, 1, "L:a@2000"},
    {"nothing typed: inactivity ends the wait", Reader::kKeys, {}, {}, 1, "", true},
    {"a sysop key never reaches an answer", Reader::kAnswer, {{0, platform::keys::F3}}, {{0, "7\r"}}, 0, "7"},
    {"the local key first in an answer", Reader::kAnswer, {{0, "a"}}, {{0, "b\r"}}, 0, "ab"},
    {"an accepted key restarts inactivity",
     Reader::kAnswer,
     {},
     {{200 * kSecond, "a"}, {450 * kSecond, "\r"}},
     0,
     "a"},
    {"a backspace is no accepted key",
     Reader::kAnswer,
     {},
     {{200 * kSecond, "\b"}, {450 * kSecond, "\r"}},
     0,
     "",
     true},
    {"a sysop key never reaches the menu", Reader::kMenu, {{0, platform::keys::F3}}, {{0, "+\r"}}, 0, "2"},
    {"a menu key restarts inactivity",
     Reader::kMenu,
     {},
     {{200 * kSecond, "+"}, {450 * kSecond, "\r"}},
     0,
     "2"},
};

TEST(KeySource, OrderOfThePass) {
  const std::vector<std::string> items = {"Play", "Scores", "Quit"};
  for (const auto& c : kOrderCases) {
    TestDoor t;
    auto line = t.ConnectCaller();
    t.door.st.GraphicsMode = 1;
    const int64_t start = t.clock.MonotonicMs();
    for (const auto& k : c.local) t.terminal.Key(k.bytes, start + k.atMs);
    for (const auto& b : c.caller) line->incoming.push_back({start + b.atMs, b.bytes});

    std::string got;
    int status = ExitStatusOf([&] {
      if (c.reader == Reader::kKeys || c.reader == Reader::kLoginKeys) {
        KeyWait w;
        w.timed = c.reader == Reader::kKeys;
        w.fromCaller = c.reader == Reader::kKeys;
        StartKeyWait(t.door.keys, w);
        for (int i = 0; i < c.keys; ++i) {
          Key k = NextKey(t.door.keys, w);
          got += (got.empty() ? "" : " ") + Describe(k, t.clock.MonotonicMs() - start);
        }
      } else if (c.reader == Reader::kAnswer) {
        got = GetInput(t.door.keys, "", 0, 7);
      } else {
        int choice = 0;
        SelectMenu(t.door.keys, items, 1, 1, 3, 4, 9, 7, choice);
        got = std::to_string(choice);
      }
    });
    EXPECT_EQ(status != -1, c.ended) << c.name;
    if (!c.ended) {
      EXPECT_EQ(got, c.want) << c.name;
    }
  }
}

TEST(KeySource, StatusClockIsDrawnBeforeTheKeyIsHandedBack) {
  TestDoor t;
  t.clock.SetWall(12, 0, 59);
  t.terminal.Key("a", t.clock.MonotonicMs() + 1500);
  KeyWait w;
  StartKeyWait(t.door.keys, w);
  Key k = NextKey(t.door.keys, w);
  EXPECT_EQ(k.text, "a");
  EXPECT_NE(t.ScreenRow(25).find("12:01"), std::string::npos) << t.ScreenRow(25);
}

TEST(KeySource, AnIdleWaitWakesForWhatFallsDueOnly) {
  // Nine quiet minutes at a prompt, the time account started off the wall clock's minute.
  TestDoor t;
  t.clock.SetWall(12, 0, 20);
  line::StartTimeAccount(t.door.minutes, 60);
  t.clock.Advance(400);
  t.door.st.InactivitySeconds = 600;
  t.terminal.Key("a", t.clock.MonotonicMs() + 9 * 60 * kSecond);
  KeyWait w;
  StartKeyWait(t.door.keys, w);
  EXPECT_EQ(NextKey(t.door.keys, w).text, "a");
  EXPECT_LE(t.waiter.waits, 2 * 9 + 1);
  EXPECT_NE(t.ScreenRow(25).find("12:09"), std::string::npos) << t.ScreenRow(25);
  EXPECT_EQ(t.door.st.MinutesLeft, 51);
}

TEST(KeySource, ListingLooksTakeWithoutWaiting) {
  TestDoor t;
  auto line = t.ConnectCaller();
  line->incoming.push_back({0, "xy"});
  t.terminal.Key(platform::keys::F3);
  const int waits = t.waiter.waits;
  KeyLook look = LookAtKeys(t.door.keys);
  EXPECT_TRUE(look.local.Sysop());
  EXPECT_EQ(look.caller.text, "x");
  Key k = PollKey(t.door.keys);
  EXPECT_EQ(k.from, KeyFrom::kCaller);
  EXPECT_EQ(k.text, "y");
  EXPECT_TRUE(PollKey(t.door.keys).None());
  EXPECT_EQ(t.waiter.waits, waits);
}

}  // namespace
}  // namespace input
