#include "text/utf8.h"

#include "text/cp437.h"

namespace text {

void Utf8Decoder::Mark(std::string& out) const {
  if (policy_ == Unknown::kQuestionMark) out.push_back('?');
}

void Utf8Decoder::Decode(std::string_view in, std::string& out) {
  for (char ch : in) {
    auto b = static_cast<uint8_t>(ch);
    if (pending_ > 0) {
      if ((b & 0xC0) == 0x80) {
        code_ = (code_ << 6) | (b & 0x3F);
        if (--pending_ == 0) {
          // Overlong forms, surrogates and values past Unicode are malformed.
          static constexpr uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
          bool ok = code_ >= kMin[length_] && code_ <= 0x10FFFF && !(code_ >= 0xD800 && code_ <= 0xDFFF);
          auto byte = ok ? Cp437Of(code_) : std::nullopt;
          if (byte)
            out.push_back(static_cast<char>(*byte));
          else
            Mark(out);
        }
        continue;
      }
      // A broken sequence is one bad character; this byte is looked at afresh.
      pending_ = 0;
      Mark(out);
    }
    if (b < 0x80) {
      out.push_back(ch);
    } else if (b >= 0xC2 && b <= 0xDF) {
      code_ = b & 0x1F, pending_ = 1, length_ = 2;
    } else if ((b & 0xF0) == 0xE0) {
      code_ = b & 0x0F, pending_ = 2, length_ = 3;
    } else if (b >= 0xF0 && b <= 0xF4) {
      code_ = b & 0x07, pending_ = 3, length_ = 4;
    } else {
      // Stray continuation bytes, the overlong leads C0 and C1, and F5 to FF.
      Mark(out);
    }
  }
}

void Utf8Decoder::Finish(std::string& out) {
  if (pending_ > 0) Mark(out);
  pending_ = 0;
}

std::string Utf8ToCp437(std::string_view utf8, Unknown policy) {
  std::string out;
  out.reserve(utf8.size());
  Utf8Decoder dec(policy);
  dec.Decode(utf8, out);
  dec.Finish(out);
  return out;
}

}  // namespace text
