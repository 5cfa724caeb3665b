#include "output/colour_codes.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "frame/door.h"
#include "frame/upcalls.h"
#include "line/time_accounting.h"
#include "output/output_primitives.h"
#include "output/status_line.h"
#include "output/text_commands.h"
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
  std::string (*expand)(frame::Door& d, bool act);
};

// Tried in this order; the token must match exactly, both "@" and the case included.
const Macro kMacros[] = {
    {"@BYTESLEFT@", [](frame::Door& d, bool) { return Number(d.st.BytesLeft); }},
    {"@BYTELIMIT@", [](frame::Door& d, bool) { return Number(d.st.ByteLimit); }},
    {"@CITY@", [](frame::Door& d, bool) { return d.st.City; }},
    {"@DATAPHONE@", [](frame::Door& d, bool) { return d.st.DataPhone; }},
    {"@DLBYTES@", [](frame::Door& d, bool) { return Number(d.st.DownloadBytes); }},
    {"@DLFILES@", [](frame::Door& d, bool) { return Number(d.st.Downloads); }},
    {"@EXPDATE@", [](frame::Door& d, bool) { return d.st.ExpDate; }},
    {"@FIRST@",
     [](frame::Door& d, bool act) -> std::string {
       // An empty first name is an empty text, never what an earlier command left behind.
       if (d.st.UserFirstName.empty()) return "";
       if (!act) return ProperCase(d.st.UserFirstName);
       d.st.UtilCommand = "NAME";
       d.st.UtilArgument = d.st.UserFirstName;
       TextCommand(d);
       return d.st.UtilResult;
     }},
    {"@FIRSTU@", [](frame::Door& d, bool) { return d.st.UserFirstName; }},
    {"@HOMEPHONE@", [](frame::Door& d, bool) { return d.st.HomePhone; }},
    {"@KBLEFT@", [](frame::Door& d, bool) { return Number(std::floor(d.st.BytesLeft / 1024)); }},
    {"@LASTDATEON@", [](frame::Door& d, bool) { return d.st.LastDateOn; }},
    {"@LASTTIMEON@", [](frame::Door& d, bool) { return d.st.LastTimeOn; }},
    {"@MINLEFT@", [](frame::Door& d, bool) { return Number(line::MinutesLeftNow(d)); }},
    {"@NUMTIMESON@", [](frame::Door& d, bool) { return Number(d.st.TimesOn); }},
    {"@SECURITY@", [](frame::Door& d, bool) { return Number(d.st.SecurityLevel); }},
    {"@TIMELEFT@", [](frame::Door& d, bool) { return Number(line::MinutesLeftNow(d)); }},
    {"@UPBYTES@", [](frame::Door& d, bool) { return Number(d.st.UploadBytes); }},
    {"@UPFILES@", [](frame::Door& d, bool) { return Number(d.st.Uploads); }},
    {"@USER@", [](frame::Door& d, bool) { return d.st.UserName; }},
    {"@BOARDNAME@", [](frame::Door& d, bool) { return d.st.BoardName; }},
    {"@NODE@", [](frame::Door& d, bool) { return Number(d.st.NodeNumber); }},
    {"@SYSDATE@",
     [](frame::Door& d, bool) {
       platform::WallTime t = d.pf.clock.Now();
       char buf[16];
       std::snprintf(buf, sizeof buf, "%02d-%02d-%04d", t.month % 100, t.day % 100, t.year % 10000);
       return std::string(buf);
     }},
    {"@SYSTIME@",
     [](frame::Door& d, bool) {
       platform::WallTime t = d.pf.clock.Now();
       return TwoDigits(t.hour) + ":" + TwoDigits(t.minute);
     }},
    {"@BEEP@",
     [](frame::Door& d, bool act) {
       if (act) Beep(d);
       return std::string();
     }},
    {"@CLS@",
     [](frame::Door& d, bool act) {
       if (act) ClearScreen(d);
       return std::string();
     }},
    {"@MORE@",
     [](frame::Door& d, bool act) {
       if (act) frame::MorePrompt(d);
       return std::string();
     }},
    {"@WAIT@",
     [](frame::Door& d, bool act) {
       if (act) frame::PressAnyKey(d);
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

void EmitMarkup(frame::Door& d, std::string_view shown, bool lineBreak) {
  // A macro's action may rewrite the very field being printed (InputText, UtilResult), and so
  // may a sysop's key taken while waiting for the line: scan a copy of our own.
  const OwnText own(shown);
  const std::string_view text = own.View();
  output::StatusLine(d);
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
          SendRemote(d, run.View());
          LocalPrint(d, run.View(), 0);
          lineBreak = false;
        } else {
          SendRemote(d, piece);
          LocalPrint(d, piece, 0);
        }
        break;
      case MarkupToken::kBlink:
        if (d.st.GraphicsMode == 1) SendRemote(d, "\x1b[5m");
        LocalColour(d, d.st.ForeColour + 16, d.st.BackColour);
        break;
      case MarkupToken::kInverse:
        if (d.st.GraphicsMode == 1) SendRemote(d, "\x1b[7m");
        LocalColour(d, d.st.BackColour, d.st.ForeColour);
        break;
      case MarkupToken::kNormal:
        if (d.st.GraphicsMode == 1) SendRemote(d, "\x1b[0m");
        LocalColour(d, d.st.ForeColour, d.st.BackColour);
        break;
      case MarkupToken::kColour: {
        std::string code;
        SelectColour(d, code, t.fore, t.back);
        SendRemote(d, code);
        break;
      }
      case MarkupToken::kMacro: {
        std::string r = ExpandMacro(d, piece, true);
        SendRemote(d, r);
        LocalPrint(d, r, 0);
        break;
      }
      case MarkupToken::kSwallowed:
        break;
    }
  }
  if (lineBreak) NewLines(d, 1);
}

}  // namespace

void ColourPrint(frame::Door& d, std::string_view text) { EmitMarkup(d, text, false); }

void ColourPrintLine(frame::Door& d, std::string_view text) { EmitMarkup(d, text, true); }

std::string VisibleText(frame::Door& d, std::string_view text) {
  std::string out;
  for (size_t pos = 0; pos < text.size();) {
    MarkupToken t = NextMarkup(text, pos);
    if (t.kind == MarkupToken::kPlain)
      out.append(text.substr(t.pos, t.len));
    else if (t.kind == MarkupToken::kMacro)
      out += ExpandMacro(d, text.substr(t.pos, t.len), false);
    pos += t.len;
  }
  return out;
}

std::string ExpandMacro(frame::Door& d, std::string_view token, bool act) {
  for (const Macro& m : kMacros)
    if (m.token == token) return m.expand(d, act);
  return "";
}

}  // namespace output
