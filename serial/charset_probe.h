// Asking an ANSI caller's terminal whether it decodes UTF-8: a cursor position report before
// and after one two-byte UTF-8 character. A terminal that decodes UTF-8 moves one column, one
// that shows each byte as a glyph (CP437, Latin-1) moves two. The reports are taken out of
// the caller's bytes; keys typed meanwhile stay.
#pragma once

#include <string>
#include <string_view>

namespace serial {

struct CursorReport {
  int row = 0, column = 0;
};

struct CharsetProbe {
  CursorReport reports[2];
  int answered = 0;  // reports seen, at most two count
  // A report under way (ESC [ digits ; digits R), held until it completes or proves to be keys.
  std::string held;
};

// ESC [6n, U+00E9 in UTF-8, ESC [6n.
std::string_view CharsetProbeBytes();
// The caller's bytes while the probe is out: reports go into the probe, everything else is
// appended to keys in order. A report split across calls is held between them.
void TakeProbeReplies(CharsetProbe& p, std::string_view in, std::string& keys);
// Both reports came.
inline bool ProbeAnswered(const CharsetProbe& p) { return p.answered >= 2; }
// The terminal moved one column on the same row: it decodes UTF-8.
bool ProbeSaysUtf8(const CharsetProbe& p);
// What puts the screen back as it was before the probe: the cursor where it started and the
// probe's columns blank. Sent in the charset's own bytes (plain ASCII).
std::string ProbeWipe(const CharsetProbe& p);
// Whatever a report under way held, given back as keys when the probe ends.
std::string ProbeLeftover(CharsetProbe& p);

}  // namespace serial
