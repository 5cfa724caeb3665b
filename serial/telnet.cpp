#include "serial/telnet.h"

namespace serial {
namespace {

// Options we agree to: we echo and we never send go-ahead. Everything else is refused once.
bool WeWill(uint8_t opt) { return opt == kOptEcho || opt == kOptSuppressGoAhead; }
// The client may stop sending go-ahead (the door ignores it anyway); its offer has always been
// taken without a word, and every client that makes it still gets the same bytes.
bool TakenSilently(uint8_t opt) { return opt == kOptSuppressGoAhead; }

void Answer(std::string& reply, uint8_t verb, uint8_t opt) {
  reply.push_back(static_cast<char>(kIac));
  reply.push_back(static_cast<char>(verb));
  reply.push_back(static_cast<char>(opt));
}

using S = OptionState;

// A request for an option the door will not have is refused the first time only.
void Refuse(std::bitset<256>& refused, std::string& reply, uint8_t verb, uint8_t opt) {
  if (refused[opt]) return;
  refused.set(opt);
  Answer(reply, verb, opt);
}

void Do(TelnetDecoder& dec, uint8_t opt, std::string& reply) {
  S& s = dec.us[opt];
  if (s == S::kNo && WeWill(opt)) {
    s = S::kYes;
    Answer(reply, kWill, opt);
  } else if (s == S::kNo) {
    Refuse(dec.refusedUs, reply, kWont, opt);
  } else if (s == S::kWantYes) {
    s = S::kYes;  // the answer to our offer
  } else if (s == S::kWantNo) {
    s = S::kNo;  // a DONT answered by DO: the peer is confused, we stay off
  }
}

void Dont(TelnetDecoder& dec, uint8_t opt, std::string& reply) {
  S& s = dec.us[opt];
  if (s == S::kYes) Answer(reply, kWont, opt);
  s = S::kNo;
}

void Will(TelnetDecoder& dec, uint8_t opt, std::string& reply) {
  S& s = dec.him[opt];
  if (s == S::kNo && TakenSilently(opt)) {
    s = S::kYes;
  } else if (s == S::kNo) {
    Refuse(dec.refusedHim, reply, kDont, opt);
  } else if (s == S::kWantYes) {
    s = S::kYes;
  } else if (s == S::kWantNo) {
    s = S::kNo;
  }
}

void Wont(TelnetDecoder& dec, uint8_t opt, std::string& reply) {
  S& s = dec.him[opt];
  if (s == S::kYes && !TakenSilently(opt)) Answer(reply, kDont, opt);
  s = S::kNo;
}

}  // namespace

std::string TelnetGreeting(TelnetDecoder& dec) {
  std::string s;
  for (uint8_t opt : {kOptEcho, kOptSuppressGoAhead}) {
    dec.us[opt] = S::kWantYes;
    Answer(s, kWill, opt);
  }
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
        if (dec.verb == kDo) Do(dec, b, reply);
        if (dec.verb == kDont) Dont(dec, b, reply);
        if (dec.verb == kWill) Will(dec, b, reply);
        if (dec.verb == kWont) Wont(dec, b, reply);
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
