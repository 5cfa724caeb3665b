#include "console/ansi_parser.h"

#include <string_view>

namespace console {

namespace {
constexpr uint8_t kEsc = 27;
constexpr std::string_view kFinals = "ABCDHfsuJKhlm";
}  // namespace

bool AnsiKnownFinal(uint8_t ch) { return kFinals.find(static_cast<char>(ch)) != std::string_view::npos; }

AnsiEvent AnsiFeed(AnsiState& s, uint8_t byte) {
  AnsiEvent e;
  switch (s.state) {
    case 1:
      if (byte == '[') {
        s.state = 2;
        return e;
      }
      // ESC followed by anything else: the ESC is dropped, the byte shown.
      s.state = 0;
      e.kind = AnsiEvent::Show;
      e.ch = byte;
      return e;
    case 2: {
      int& p = s.params[static_cast<size_t>(s.index)];
      if (byte >= '0' && byte <= '9') {
        int next = p * 10 + (byte - '0');
        p = next > kAnsiParamLimit ? kAnsiParamLimit : next;
        return e;
      }
      if (byte == ';') {
        // Past the last slot every further parameter overwrites the last one.
        if (s.index < kAnsiMaxParams - 1)
          ++s.index;
        else
          s.params[static_cast<size_t>(s.index)] = 0;
        return e;
      }
      // Private markers (ESC[=7h, ESC[?25l of modern art) carry nothing for us.
      if (byte == '=' || byte == '?') return e;
      s.state = 0;
      e.ch = byte;
      if (!AnsiKnownFinal(byte)) {
        e.kind = AnsiEvent::Show;
        return e;
      }
      e.kind = AnsiEvent::Command;
      e.count = s.index + 1;
      e.params = s.params;
      return e;
    }
    default:
      if (byte == kEsc) {
        s.params.fill(0);
        s.index = 0;
        s.state = 1;
        return e;
      }
      e.kind = AnsiEvent::Show;
      e.ch = byte;
      return e;
  }
}

}  // namespace console
