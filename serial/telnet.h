// Telnet on socket lines: commands and subnegotiations taken out of the caller's bytes,
// 0xFF doubled on the way out, and the two options a door needs offered at the start.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <string>
#include <string_view>

namespace serial {

constexpr uint8_t kIac = 255;
constexpr uint8_t kDont = 254;
constexpr uint8_t kDo = 253;
constexpr uint8_t kWont = 252;
constexpr uint8_t kWill = 251;
constexpr uint8_t kSb = 250;
constexpr uint8_t kSe = 240;
constexpr uint8_t kOptEcho = 1;
constexpr uint8_t kOptSuppressGoAhead = 3;

// Subnegotiation bytes kept at most; the rest of a long one is dropped until IAC SE.
constexpr size_t kMaxSubnegotiation = 64;

// Where one side of one option stands (RFC 1143): a request that leaves it where it is gets
// no answer, so neither a peer's loop nor a flood of requests makes the door owe anything.
enum class OptionState : uint8_t { kNo, kYes, kWantNo, kWantYes };

struct TelnetDecoder {
  enum State : uint8_t { kData, kCommand, kOption, kSub, kSubIac, kAfterCr };
  State state = kData;
  uint8_t verb = 0;
  size_t subLength = 0;
  std::array<OptionState, 256> us{};   // what the door does
  std::array<OptionState, 256> him{};  // what the caller's client does
  // Options the door will not have, already refused once: asked again, it says nothing.
  std::bitset<256> refusedUs, refusedHim;
};

// Bytes the door offers at the start: WILL ECHO, WILL SUPPRESS-GO-AHEAD. The offers wait in
// `dec` for the client's answer.
std::string TelnetGreeting(TelnetDecoder& dec);

// Appends the data bytes in `in` to `data` and any answers owed to the peer to `reply`.
// CR NUL and CR LF from the client become CR. State carries across calls.
void TelnetDecode(TelnetDecoder& dec, std::string_view in, std::string& data, std::string& reply);

// The bytes to send for `data`: every 0xFF doubled.
std::string TelnetEncode(std::string_view data);

}  // namespace serial
