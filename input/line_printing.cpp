#include "input/line_printing.h"

#include <algorithm>

#include "frame/keys.h"
#include "input/key_source.h"
#include "output/colour_codes.h"
#include "output/output_primitives.h"

namespace input {

namespace {

// A pending centring becomes leading blanks of this one text.
void ApplyCentring(frame::Keys& in, std::string& text) {
  if (in.screen.CentreColumn <= 0) return;
  text.insert(0, static_cast<size_t>(output::CentrePad(in.screen)), ' ');
  in.screen.CentreColumn = 0;
}

bool StopsListing(const std::string& key) { return key == " " || key == "\x0b" || key == "\x18"; }

}  // namespace

void PrintLine(frame::Keys& in, const std::string& text, int newLines) {
  std::string t = text;
  ApplyCentring(in, t);
  output::ColourPrint(in.screen, t);
  if (newLines > 0) output::NewLines(in.screen, newLines);
}

void ShowLines(frame::Keys& in, const std::vector<std::string>& lines, int centre, int count) {
  int n = std::min(count, static_cast<int>(lines.size()));
  for (int i = 0; i < n; ++i) {
    std::string line = lines[static_cast<size_t>(i)];
    if (centre == 1) {
      output::CentreNext(in.screen, line);
      ApplyCentring(in, line);
    }
    output::ColourPrint(in.screen, line);
    // Any other key, a sysop's among them, is taken and dropped.
    if (StopsListing(PollKey(in).text)) return;
    output::NewLines(in.screen, 1);
  }
}

}  // namespace input
