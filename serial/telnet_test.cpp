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

// Option requests after the door's greeting (WILL ECHO, WILL SGA), as every line has it:
// a request that changes nothing is not answered, whatever the client repeats.
TEST(TelnetDecode, OptionAnswersAfterTheGreeting) {
  const int DO = 253, DONT = 254, WILL = 251, WONT = 252, ECHO = 1, SGA = 3, TTYPE = 24, NAWS = 31;
  struct Case {
    const char* name;
    std::string in;
    std::string reply;
  } cases[] = {
      {"DO ECHO and DO SGA answer our offers: nothing more", B({255, DO, ECHO, 255, DO, SGA}), ""},
      {"DO ECHO repeated", B({255, DO, ECHO, 255, DO, ECHO, 255, DO, ECHO}), ""},
      {"DO TERMINAL-TYPE refused", B({255, DO, TTYPE}), B({255, WONT, TTYPE})},
      {"DO x repeated: one WONT", B({255, DO, TTYPE, 255, DO, TTYPE, 255, DO, TTYPE}), B({255, WONT, TTYPE})},
      {"DO x, DONT x, DO x: still one WONT", B({255, DO, TTYPE, 255, DONT, TTYPE, 255, DO, TTYPE}),
       B({255, WONT, TTYPE})},
      {"WILL NAWS refused", B({255, WILL, NAWS}), B({255, DONT, NAWS})},
      {"WILL x repeated: one DONT", B({255, WILL, NAWS, 255, WILL, NAWS, 255, WONT, NAWS, 255, WILL, NAWS}),
       B({255, DONT, NAWS})},
      {"refusals are per option", B({255, DO, TTYPE, 255, WILL, TTYPE, 255, DO, NAWS}),
       B({255, WONT, TTYPE, 255, DONT, TTYPE, 255, WONT, NAWS})},
      {"WILL SGA taken silently, repeated or withdrawn", B({255, WILL, SGA, 255, WILL, SGA, 255, WONT, SGA}),
       ""},
      {"DONT ECHO refusing our offer needs no answer", B({255, DONT, ECHO}), ""},
      {"DONT after YES: WONT once", B({255, DO, ECHO, 255, DONT, ECHO, 255, DONT, ECHO}),
       B({255, WONT, ECHO})},
      {"echo switched off and on again", B({255, DO, ECHO, 255, DONT, ECHO, 255, DO, ECHO, 255, DO, ECHO}),
       B({255, WONT, ECHO, 255, WILL, ECHO})},
      {"DONT for an option that is off", B({255, DONT, TTYPE, 255, DONT, TTYPE}), ""},
      {"WONT from the peer needs no answer", B({255, WONT, ECHO, 255, WONT, TTYPE}), ""},
  };
  for (const auto& c : cases) {
    TelnetDecoder dec;
    TelnetGreeting(dec);
    std::string data, reply;
    TelnetDecode(dec, c.in, data, reply);
    EXPECT_EQ(data, "") << c.name;
    EXPECT_EQ(reply, c.reply) << c.name;
  }
}

// A client that floods requests gets at most one answer per option and state change.
TEST(TelnetDecode, FloodOfRequestsOwesAtMostOneAnswerEach) {
  TelnetDecoder dec;
  TelnetGreeting(dec);
  std::string flood;
  for (int round = 0; round < 100; ++round)
    for (int opt = 0; opt < 256; ++opt) flood += B({255, round % 2 ? 251 : 253, opt});
  std::string data, reply;
  TelnetDecode(dec, flood, data, reply);
  // Each of 254 options refused once per side; ECHO and SGA agreed silently, SGA taken silently,
  // ECHO offered by the client refused once.
  EXPECT_EQ(reply.size(), 3u * (254 + 255));
  reply.clear();
  TelnetDecode(dec, flood, data, reply);
  EXPECT_EQ(reply, "");
}

TEST(TelnetDecode, DoorAgreesToEchoEvenUnoffered) {
  TelnetDecoder dec;
  std::string data, reply;
  TelnetDecode(dec, B({255, 253, 1, 255, 253, 1}), data, reply);
  EXPECT_EQ(reply, B({255, 251, 1}));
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
  TelnetDecoder dec;
  EXPECT_EQ(TelnetGreeting(dec), B({255, 251, 1, 255, 251, 3}));
}

}  // namespace
}  // namespace serial
