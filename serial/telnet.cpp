#include "serial/telnet.h"

namespace serial {
namespace {

// Options we agree to: we echo and we never send go-ahead. Everything else is refused once.
bool WeWill(uint8_t opt) { return opt == kOptEcho || opt == kOptSuppressGoAhead; }

void Answer(std::string& reply, uint8_t verb, uint8_t opt) {
  reply.push_back(static_cast<char>(kIac));
  reply.push_back(static_cast<char>(verb));
  reply.push_back(static_cast<char>(opt));
}

}  // namespace

std::string TelnetGreeting() {
  std::string s;
  Answer(s, kWill, kOptEcho);
  Answer(s, kWill, kOptSuppressGoAhead);
  return s;
}

void TelnetDecode(TelnetDecoder& dec, std::string_view in, std::string& data, std::string& reply) {
  for (char ch : in) {
    auto b = static_cast<uint8_t>(ch);
    switch (dec.state) {
      case TelnetDecoder::kAfterCr:
        dec.state = TelnetDecoder::kData;
        if (b == 0 || b == '\n') break;  // CR NUL and CR LF are one ENTER
        [[fallthrough]];
      case TelnetDecoder::kData:
        if (b == kIac) {
          dec.state = TelnetDecoder::kCommand;
        } else {
          data.push_back(ch);
          if (b == '\r') dec.state = TelnetDecoder::kAfterCr;
        }
        break;
      case TelnetDecoder::kCommand:
        if (b == kIac) {
          data.push_back(ch);  // IAC IAC is a data byte 0xFF
          dec.state = TelnetDecoder::kData;
        } else if (b >= kWill && b <= kDont) {
          dec.verb = b;
          dec.state = TelnetDecoder::kOption;
        } else if (b == kSb) {
          dec.subLength = 0;
          dec.state = TelnetDecoder::kSub;
        } else {
          dec.state = TelnetDecoder::kData;  // NOP, GA, AYT and friends carry nothing for us
        }
        break;
      case TelnetDecoder::kOption:
        // Answer only requests that differ from what we do, so two peers never loop.
        if (dec.verb == kDo && !WeWill(b)) Answer(reply, kWont, b);
        if (dec.verb == kDont && WeWill(b)) Answer(reply, kWont, b);
        if (dec.verb == kWill && b != kOptSuppressGoAhead) Answer(reply, kDont, b);
        dec.state = TelnetDecoder::kData;
        break;
      case TelnetDecoder::kSub:
        if (b == kIac) {
          dec.state = TelnetDecoder::kSubIac;
        } else if (dec.subLength < kMaxSubnegotiation) {
          ++dec.subLength;
        }
        break;
      case TelnetDecoder::kSubIac:
        dec.state = (b == kSe) ? TelnetDecoder::kData : TelnetDecoder::kSub;
        break;
    }
  }
}

std::string TelnetEncode(std::string_view data) {
  std::string out;
  out.reserve(data.size());
  for (char ch : data) {
    out.push_back(ch);
    if (static_cast<uint8_t>(ch) == kIac) out.push_back(ch);
  }
  return out;
}

}  // namespace serial
