#include "input/line_printing.h"

#include <algorithm>

#include "frame/door.h"
#include "input/key_source.h"
#include "output/colour_codes.h"
#include "output/output_primitives.h"

namespace input {

namespace {

// A pending centring becomes leading blanks of this one text.
void ApplyCentring(frame::Door& d, std::string& text) {
  if (d.st.CentreColumn <= 0) return;
  text.insert(0, static_cast<size_t>(output::CentrePad(d.screen)), ' ');
  d.st.CentreColumn = 0;
}

bool StopsListing(const std::string& key) { return key == " " || key == "\x0b" || key == "\x18"; }

}  // namespace

void PrintLine(frame::Door& d, const std::string& text, int newLines) {
  std::string t = text;
  ApplyCentring(d, t);
  output::ColourPrint(d.screen, t);
  if (newLines > 0) output::NewLines(d.screen, newLines);
}

void ShowLines(frame::Door& d, const std::vector<std::string>& lines, int centre, int count) {
  int n = std::min(count, static_cast<int>(lines.size()));
  for (int i = 0; i < n; ++i) {
    std::string line = lines[static_cast<size_t>(i)];
    if (centre == 1) {
      output::CentreNext(d.screen, line);
      ApplyCentring(d, line);
    }
    output::ColourPrint(d.screen, line);
    // Any other key, a sysop's among them, is taken and dropped.
    if (StopsListing(PollKey(d).text)) return;
    output::NewLines(d.screen, 1);
  }
}

}  // namespace input
