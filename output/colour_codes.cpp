#include "output/colour_codes.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "line/time_accounting.h"
#include "output/output_primitives.h"
#include "output/proper_case.h"
#include "output/status_line.h"
#include "text/basic_number.h"

namespace output {

namespace {

// A hexadecimal digit's value; anything else (or nothing at all) counts as 0.
int HexValue(std::string_view text, size_t i) {
  if (i >= text.size()) return 0;
  char c = text[i];
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return 0;
}

std::string TwoDigits(int v) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02d", v % 100);
  return buf;
}

std::string Number(double v) { return text::BasicNumber(v); }

struct Macro {
  std::string_view token;
  std::string (*expand)(frame::Screen& s, bool act);
};

// Tried in this order; the token must match exactly, both "@" and the case included.
const Macro kMacros[] = {
    {"@BYTESLEFT@", [](frame::Screen& s, bool) { return Number(s.shown.BytesLeft); }},
    {"@BYTELIMIT@", [](frame::Screen& s, bool) { return Number(s.shown.ByteLimit); }},
    {"@CITY@", [](frame::Screen& s, bool) { return s.shown.City; }},
    {"@DATAPHONE@", [](frame::Screen& s, bool) { return s.shown.DataPhone; }},
    {"@DLBYTES@", [](frame::Screen& s, bool) { return Number(s.shown.DownloadBytes); }},
    {"@DLFILES@", [](frame::Screen& s, bool) { return Number(s.shown.Downloads); }},
    {"@EXPDATE@", [](frame::Screen& s, bool) { return s.shown.ExpDate; }},
    {"@FIRST@",
     [](frame::Screen& s, bool) -> std::string {
       // An empty first name is an empty text, never what an earlier command left behind.
       if (s.shown.UserFirstName.empty()) return "";
       return ProperCase(s.shown.UserFirstName);
     }},
    {"@FIRSTU@", [](frame::Screen& s, bool) { return s.shown.UserFirstName; }},
    {"@HOMEPHONE@", [](frame::Screen& s, bool) { return s.shown.HomePhone; }},
    {"@KBLEFT@", [](frame::Screen& s, bool) { return Number(std::floor(s.shown.BytesLeft / 1024)); }},
    {"@LASTDATEON@", [](frame::Screen& s, bool) { return s.shown.LastDateOn; }},
    {"@LASTTIMEON@", [](frame::Screen& s, bool) { return s.shown.LastTimeOn; }},
    {"@MINLEFT@", [](frame::Screen& s, bool) { return Number(line::MinutesLeftNow(s.minutes)); }},
    {"@NUMTIMESON@", [](frame::Screen& s, bool) { return Number(s.shown.TimesOn); }},
    {"@SECURITY@", [](frame::Screen& s, bool) { return Number(s.shown.SecurityLevel); }},
    {"@TIMELEFT@", [](frame::Screen& s, bool) { return Number(line::MinutesLeftNow(s.minutes)); }},
    {"@UPBYTES@", [](frame::Screen& s, bool) { return Number(s.shown.UploadBytes); }},
    {"@UPFILES@", [](frame::Screen& s, bool) { return Number(s.shown.Uploads); }},
    {"@USER@", [](frame::Screen& s, bool) { return s.shown.UserName; }},
    {"@BOARDNAME@", [](frame::Screen& s, bool) { return s.shown.BoardName; }},
    {"@NODE@", [](frame::Screen& s, bool) { return Number(s.shown.NodeNumber); }},
    {"@SYSDATE@",
     [](frame::Screen& s, bool) {
       platform::WallTime t = s.link.clock.Now();
       char buf[16];
       std::snprintf(buf, sizeof buf, "%02d-%02d-%04d", t.month % 100, t.day % 100, t.year % 10000);
       return std::string(buf);
     }},
    {"@SYSTIME@",
     [](frame::Screen& s, bool) {
       platform::WallTime t = s.link.clock.Now();
       return TwoDigits(t.hour) + ":" + TwoDigits(t.minute);
     }},
    {"@BEEP@",
     [](frame::Screen& s, bool act) {
       if (act) Beep(s);
       return std::string();
     }},
    {"@CLS@",
     [](frame::Screen& s, bool act) {
       if (act) ClearScreen(s);
       return std::string();
     }},
    {"@MORE@",
     [](frame::Screen& s, bool act) {
       if (act) s.pauses.More();
       return std::string();
     }},
    {"@WAIT@",
     [](frame::Screen& s, bool act) {
       if (act) s.pauses.AnyKey();
       return std::string();
     }},
};

}  // namespace

MarkupToken NextMarkup(std::string_view text, size_t pos) {
  MarkupToken t;
  t.pos = pos;
  if (text[pos] != '@') {
    size_t at = text.find('@', pos);
    t.kind = MarkupToken::kPlain;
    t.len = (at == std::string_view::npos ? text.size() : at) - pos;
    return t;
  }
  std::string_view rest = text.substr(pos);
  if (rest.size() >= 2 && rest[1] == 'X') {
    if (rest.size() >= 3 && (rest[2] == 'b' || rest[2] == 'i' || rest[2] == 'n')) {
      t.kind = rest[2] == 'b'   ? MarkupToken::kBlink
               : rest[2] == 'i' ? MarkupToken::kInverse
                                : MarkupToken::kNormal;
      t.len = 3;
      return t;
    }
    t.kind = MarkupToken::kColour;
    t.back = HexValue(rest, 2);
    t.fore = HexValue(rest, 3);
    t.len = std::min<size_t>(4, rest.size());
    return t;
  }
  if (rest.size() >= 2 && rest[1] == '@') {
    t.kind = MarkupToken::kSwallowed;
    t.len = 2;
    return t;
  }
  size_t close = rest.find('@', 1);
  if (close != std::string_view::npos) {
    t.kind = MarkupToken::kMacro;
    t.len = close + 1;
    return t;
  }
  t.kind = MarkupToken::kSwallowed;
  t.len = std::min<size_t>(2, rest.size());
  return t;
}

namespace {

// A text of our own, joined from two pieces: on the stack when it is short (a display file's
// line nearly always is), so printing a line allocates nothing.
class OwnText {
 public:
  explicit OwnText(std::string_view a, std::string_view b = {}) {
    size_t n = a.size() + b.size();
    char* p = small_;
    if (n > sizeof small_) {
      big_.resize(n);
      p = big_.data();
    }
    if (!a.empty()) std::memcpy(p, a.data(), a.size());
    if (!b.empty()) std::memcpy(p + a.size(), b.data(), b.size());
    view_ = std::string_view(p, n);
  }
  OwnText(const OwnText&) = delete;
  OwnText& operator=(const OwnText&) = delete;
  std::string_view View() const { return view_; }

 private:
  char small_[512];
  std::string big_;
  std::string_view view_;
};

void EmitMarkup(frame::Screen& s, std::string_view shown, bool lineBreak) {
  // A macro's action (a prompt, a clear) or a sysop's key taken while waiting for the line may
  // rewrite the very text being printed: scan a copy of our own.
  const OwnText own(shown);
  const std::string_view text = own.View();
  output::StatusLine(s);
  // A run of plain characters goes out as one send and one local print rather than one call
  // (and one wait for the line) per character: the same bytes in the same order on both
  // sides, and a lost carrier still stops everything after it.
  for (size_t pos = 0; pos < text.size();) {
    MarkupToken t = NextMarkup(text, pos);
    std::string_view piece = text.substr(t.pos, t.len);
    pos += t.len;
    switch (t.kind) {
      case MarkupToken::kPlain:
        if (lineBreak && pos == text.size()) {
          const OwnText run(piece, "\r\n");
          SendRemote(s.link, run.View());
          LocalPrint(s, run.View(), 0);
          lineBreak = false;
        } else {
          SendRemote(s.link, piece);
          LocalPrint(s, piece, 0);
        }
        break;
      case MarkupToken::kBlink:
        if (s.GraphicsMode == 1) SendRemote(s.link, "\x1b[5m");
        LocalColour(s, s.ForeColour + 16, s.BackColour);
        break;
      case MarkupToken::kInverse:
        if (s.GraphicsMode == 1) SendRemote(s.link, "\x1b[7m");
        LocalColour(s, s.BackColour, s.ForeColour);
        break;
      case MarkupToken::kNormal:
        if (s.GraphicsMode == 1) SendRemote(s.link, "\x1b[0m");
        LocalColour(s, s.ForeColour, s.BackColour);
        break;
      case MarkupToken::kColour: {
        std::string code;
        SelectColour(s, code, t.fore, t.back);
        SendRemote(s.link, code);
        break;
      }
      case MarkupToken::kMacro: {
        std::string r = ExpandMacro(s, piece, true);
        SendRemote(s.link, r);
        LocalPrint(s, r, 0);
        break;
      }
      case MarkupToken::kSwallowed:
        break;
    }
  }
  if (lineBreak) NewLines(s, 1);
}

}  // namespace

void ColourPrint(frame::Screen& s, std::string_view text) { EmitMarkup(s, text, false); }

void ColourPrintLine(frame::Screen& s, std::string_view text) { EmitMarkup(s, text, true); }

std::string VisibleText(frame::Screen& s, std::string_view text) {
  std::string out;
  for (size_t pos = 0; pos < text.size();) {
    MarkupToken t = NextMarkup(text, pos);
    if (t.kind == MarkupToken::kPlain)
      out.append(text.substr(t.pos, t.len));
    else if (t.kind == MarkupToken::kMacro)
      out += ExpandMacro(s, text.substr(t.pos, t.len), false);
    pos += t.len;
  }
  return out;
}

std::string ExpandMacro(frame::Screen& s, std::string_view token, bool act) {
  for (const Macro& m : kMacros)
    if (m.token == token) return m.expand(s, act);
  return "";
}

}  // namespace output
