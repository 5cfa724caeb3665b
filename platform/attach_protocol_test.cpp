#include "platform/attach_protocol.h"

#include <gtest/gtest.h>

#include "platform/sysop_terminal.h"

namespace platform::attach {
namespace {

std::vector<Message> DecodeAll(std::string_view bytes) {
  Decoder d;
  std::vector<Message> out;
  d.Feed(bytes, out);
  return out;
}

// The same messages whether the stream arrives whole, cut once anywhere, or byte by byte.
void ExpectSameAtEverySplit(const std::string& stream) {
  std::vector<Message> whole = DecodeAll(stream);
  for (size_t cut = 0; cut <= stream.size(); ++cut) {
    Decoder d;
    std::vector<Message> out;
    d.Feed(std::string_view(stream).substr(0, cut), out);
    d.Feed(std::string_view(stream).substr(cut), out);
    ASSERT_EQ(out.size(), whole.size()) << "cut at " << cut;
    for (size_t i = 0; i < out.size(); ++i) {
      EXPECT_EQ(out[i].type, whole[i].type) << "cut at " << cut;
      EXPECT_EQ(out[i].payload, whole[i].payload) << "cut at " << cut;
    }
  }
  Decoder d;
  std::vector<Message> out;
  for (char c : stream) d.Feed(std::string_view(&c, 1), out);
  EXPECT_EQ(out.size(), whole.size());
}

VideoBuffer Screen(const std::string& row1, uint8_t attr = 7) {
  VideoBuffer v;
  for (size_t c = 0; c < row1.size(); ++c) v.At(1, static_cast<int>(c) + 1) = Cell{uint8_t(row1[c]), attr};
  return v;
}

TEST(AttachProtocol, MessageStreamsDecodeTheSameAtEverySplit) {
  struct Case {
    const char* name;
    std::string stream;
    std::vector<std::pair<uint8_t, std::string>> expected;
  };
  const std::string big(kMaxPayload + 1, 'x');
  const Case cases[] = {
      {"one key", EncodeKey("a"), {{'K', "a"}}},
      {"function key keeps its NUL", EncodeKey(keys::F3), {{'K', keys::F3}}},
      {"empty payload", Encode(Type::kBell, ""), {{'B', ""}}},
      {"several in a row",
       EncodeKey(keys::F10) + EncodeKey("h") + EncodeShellDone(0),
       {{'K', keys::F10}, {'K', "h"}, {'D', std::string(1, '\0')}}},
      {"unknown type passed on", std::string("Z\x02\x00hi", 5) + EncodeKey("q"), {{'Z', "hi"}, {'K', "q"}}},
      {"oversized message skipped whole, next one kept",
       std::string{'K', char((kMaxPayload + 1) & 0xFF), char((kMaxPayload + 1) >> 8)} + big + EncodeKey("k"),
       {{'K', "k"}}},
      {"half a header waits", std::string("K\x01", 2), {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Message> got = DecodeAll(c.stream);
    ASSERT_EQ(got.size(), c.expected.size());
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].type, c.expected[i].first);
      EXPECT_EQ(got[i].payload, c.expected[i].second);
    }
    if (c.stream.size() < 200) ExpectSameAtEverySplit(c.stream);
  }
}

TEST(AttachProtocol, KeysAreOneCharacterOrNulAndScanCode) {
  const struct {
    std::string key;
    bool valid;
  } cases[] = {
      {"a", true},
      {keys::AltX, true},
      {"\x1b", true},
      {"", false},
      {std::string(1, '\0'), false},  // half a function key
      {"ab", false},
      {std::string(2, '\0'), false},
      {std::string("\0\x3d\x3d", 3), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.key));
    EXPECT_EQ(!EncodeKey(c.key).empty(), c.valid);
    Message m{static_cast<uint8_t>(Type::kKey), c.key};
    EXPECT_EQ(DecodeKey(m).has_value(), c.valid);
  }
  EXPECT_FALSE(DecodeKey(Message{'C', "a"}).has_value());
}

TEST(AttachProtocol, ChangesTurnTheShownScreenIntoTheNewOne) {
  VideoBuffer before = Screen("Hello world");
  const struct {
    const char* name;
    VideoBuffer now;
  } cases[] = {
      {"nothing changed", before},
      {"one cell", Screen("Jello world")},
      {"scattered cells", Screen("HeLlo WorlD")},
      {"attribute only", Screen("Hello world", 0x1E)},
      {"whole screen",
       [] {
         VideoBuffer v;
         v.Fill(Cell{'#', 0x4F});
         v.cursorRow = 25;
         v.cursorCol = 80;
         v.cursorVisible = false;
         return v;
       }()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string stream = EncodeChanges(before, c.now);
    EXPECT_LE(stream.size(), EncodeFrame(c.now).size());
    std::vector<Message> got = DecodeAll(stream);
    ASSERT_EQ(got.size(), 1u);
    VideoBuffer client = before;
    ASSERT_TRUE(ApplyScreen(got[0], client));
    EXPECT_EQ(client.Screen(), c.now.Screen());
    EXPECT_EQ(client.cursorRow, c.now.cursorRow);
    EXPECT_EQ(client.cursorCol, c.now.cursorCol);
    EXPECT_EQ(client.cursorVisible, c.now.cursorVisible);
  }
}

TEST(AttachProtocol, FrameSplitAtEveryByteGivesTheSameScreen) {
  VideoBuffer now = Screen("Status: P on");
  now.At(25, 80) = Cell{'Z', 0x70};
  std::string stream = EncodeFrame(now) + EncodeChanges(now, Screen("Status: P off"));
  VideoBuffer expected;
  for (const auto& m : DecodeAll(stream)) ASSERT_TRUE(ApplyScreen(m, expected));
  for (size_t cut = 0; cut <= stream.size(); cut += 1) {
    Decoder d;
    std::vector<Message> out;
    d.Feed(std::string_view(stream).substr(0, cut), out);
    d.Feed(std::string_view(stream).substr(cut), out);
    VideoBuffer client;
    for (const auto& m : out) ASSERT_TRUE(ApplyScreen(m, client));
    ASSERT_EQ(client.Screen(), expected.Screen()) << "cut at " << cut;
  }
}

TEST(AttachProtocol, MalformedScreenMessagesLeaveTheScreenAlone) {
  const struct {
    const char* name;
    Message m;
  } cases[] = {
      {"short frame", {'F', std::string(100, 'x')}},
      {"changes without cursor", {'C', "\x01"}},
      {"run past the last cell", {'C', std::string("\x01\x01\x01\xCF\x07\x02x\x07x\x07", 10)}},
      {"run of no cells", {'C', std::string("\x01\x01\x01\x00\x00\x00", 6)}},
      {"run cut short", {'C', std::string("\x01\x01\x01\x00\x00\x02x\x07", 8)}},
      {"a key is no screen", {'K', "a"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    VideoBuffer v = Screen("keep");
    EXPECT_FALSE(ApplyScreen(c.m, v));
    EXPECT_EQ(v.Screen(), Screen("keep").Screen());
  }
}

TEST(AttachProtocol, ShellDoneCarriesTheStatus) {
  for (int status : {0, 1, 127, -1}) {
    std::vector<Message> got = DecodeAll(EncodeShellDone(status));
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(ShellDoneStatus(got[0]), status);
  }
  EXPECT_EQ(ShellDoneStatus(Message{'D', ""}), 0);
}

}  // namespace
}  // namespace platform::attach
