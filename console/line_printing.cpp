#include "console/line_printing.h"

#include <algorithm>

#include "door/door.h"
#include "input/carrier.h"
#include "output/colour_codes.h"
#include "output/output_primitives.h"

namespace console {

namespace {

// A pending centring becomes leading blanks of this one text.
void ApplyCentring(door::Door& d, std::string& text) {
  if (d.st.CentreColumn <= 0) return;
  text.insert(0, static_cast<size_t>(output::CentrePad(d)), ' ');
  d.st.CentreColumn = 0;
}

bool StopsListing(const std::string& key) { return key == " " || key == "\x0b" || key == "\x18"; }

}  // namespace

void PrintLine(door::Door& d, const std::string& text, int newLines) {
  std::string t = text;
  ApplyCentring(d, t);
  output::ColourPrint(d, t);
  if (newLines > 0) output::NewLines(d, newLines);
}

void ShowLines(door::Door& d, const std::vector<std::string>& lines, int centre, int count) {
  int n = std::min(count, static_cast<int>(lines.size()));
  for (int i = 0; i < n; ++i) {
    std::string line = lines[static_cast<size_t>(i)];
    if (centre == 1) {
      output::CentreNext(d, line);
      ApplyCentring(d, line);
    }
    output::ColourPrint(d, line);
    int hit = 0;
    std::string key;
    output::LocalKey(d, hit, key);
    if (!hit) key = input::ReadRemoteKey(d);
    if (StopsListing(key)) return;
    output::NewLines(d, 1);
  }
}

}  // namespace console
