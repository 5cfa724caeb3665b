#include "serial/telnet.h"

#include <gtest/gtest.h>

namespace serial {
namespace {

std::string B(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes) s.push_back(static_cast<char>(b));
  return s;
}

struct DecodeCase {
  const char* name;
  std::string in;
  std::string data;
  std::string reply;
};

TEST(TelnetDecode, Table) {
  const DecodeCase cases[] = {
      {"plain bytes pass", "hello", "hello", ""},
      {"IAC IAC is one 0xFF", B({'a', 255, 255, 'b'}), B({'a', 255, 'b'}), ""},
      {"CR NUL is ENTER", B({13, 0, 'x'}), B({13, 'x'}), ""},
      {"CR LF is ENTER", "\r\nx", "\rx", ""},
      {"CR CR stays two", "\r\r", "\r\r", ""},
      {"NOP and GA vanish", B({255, 241, 'a', 255, 249}), "a", ""},
      {"DO ECHO agrees silently", B({255, 253, 1}), "", ""},
      {"DO TERMINAL-TYPE refused", B({255, 253, 24}), "", B({255, 252, 24})},
      {"WILL NAWS refused", B({255, 251, 31}), "", B({255, 254, 31})},
      {"WILL SGA accepted", B({255, 251, 3}), "", ""},
      {"DONT ECHO answered WONT", B({255, 254, 1}), "", B({255, 252, 1})},
      {"WONT from the peer needs no answer", B({255, 252, 1}), "", ""},
      {"subnegotiation removed", B({'a', 255, 250, 24, 0, 'V', 'T', 255, 240, 'b'}), "ab", ""},
      {"IAC inside subnegotiation", B({255, 250, 1, 255, 255, 2, 255, 240, 'z'}), "z", ""},
      {"truncated IAC waits", B({'a', 255}), "a", ""},
  };
  for (const auto& c : cases) {
    TelnetDecoder dec;
    std::string data, reply;
    TelnetDecode(dec, c.in, data, reply);
    EXPECT_EQ(data, c.data) << c.name;
    EXPECT_EQ(reply, c.reply) << c.name;
  }
}

// A stream split anywhere decodes the same as in one piece.
TEST(TelnetDecode, SplitAtEveryByte) {
  const std::string in = B({'h', 255, 255, 13, 0, 255, 250, 24, 1, 255, 240, 255, 253, 24, 'i', 13, 10, 'j'});
  TelnetDecoder whole;
  std::string wantData, wantReply;
  TelnetDecode(whole, in, wantData, wantReply);
  for (size_t cut = 0; cut <= in.size(); ++cut) {
    TelnetDecoder dec;
    std::string data, reply;
    TelnetDecode(dec, in.substr(0, cut), data, reply);
    TelnetDecode(dec, in.substr(cut), data, reply);
    EXPECT_EQ(data, wantData) << cut;
    EXPECT_EQ(reply, wantReply) << cut;
  }
}

TEST(TelnetDecode, EndlessSubnegotiationKeepsNothing) {
  TelnetDecoder dec;
  std::string data, reply;
  TelnetDecode(dec, B({255, 250, 24}), data, reply);
  TelnetDecode(dec, std::string(65536, 'x'), data, reply);
  EXPECT_EQ(data, "");
  EXPECT_LE(dec.subLength, kMaxSubnegotiation);
  TelnetDecode(dec, B({255, 240, 'k'}), data, reply);
  EXPECT_EQ(data, "k");
}

TEST(TelnetEncode, DoublesIac) {
  EXPECT_EQ(TelnetEncode(B({'a', 255, 'b', 255})), B({'a', 255, 255, 'b', 255, 255}));
  EXPECT_EQ(TelnetEncode("plain"), "plain");
  EXPECT_EQ(TelnetGreeting(), B({255, 251, 1, 255, 251, 3}));
}

}  // namespace
}  // namespace serial
