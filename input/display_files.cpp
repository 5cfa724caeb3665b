#include "input/display_files.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "frame/door.h"
#include "text/text_ops.h"
#include "input/key_source.h"
#include "input/line_input.h"
#include "output/colour_codes.h"
#include "output/output_primitives.h"
#include "output/text_commands.h"
#include "files/paths.h"
#include "files/read.h"

namespace input {

namespace {

const char kMoreText[] = "More [@X0CY@X0E]es, [@X0CN@X0E]o, [@X0CC@X0E]ontinous? ";
const char kPressAnyKeyText[] = "                         Press [@X0CANY KEY@X0E] to continue:";

// A DOS name ending in "." has no extension: "TITLEG." is the file TITLEG.
std::string DiskName(std::string_view name) {
  std::string s(name);
  if (!s.empty() && s.back() == '.') s.pop_back();
  return s;
}

// Lines of a text file: the text ends at ^Z; CR LF and a bare LF both end a line, and a
// final line without a line end still counts.
std::vector<std::string_view> SplitLines(std::string_view text) {
  size_t eof = text.find('\x1a');
  if (eof != std::string_view::npos) text = text.substr(0, eof);
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    size_t lf = text.find('\n');
    std::string_view line = text.substr(0, lf);
    text.remove_prefix(lf == std::string_view::npos ? text.size() : lf + 1);
    if (lf != std::string_view::npos && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
  }
  return lines;
}

bool IsStopKey(const std::string& key) { return key == " " || key == "\x0b" || key == "\x18"; }

void RunCommand(frame::Door& d, const char* word) {
  d.st.UtilCommand = word;
  output::TextCommand(d);
}

// The steps both pause prompts share: show the prompt, take one key, rub the prompt out.
void Pause(frame::Door& d, const char* prompt) {
  d.st.SkipEnterNewline = 1;
  output::DoorPrint(d, prompt, 0, 0, 14);
  input::GetInput(d, "", -1, 14);
}

}  // namespace

void DisplayFile(frame::Door& d, std::string& name, int variant, int morePrompts, int pauseAtEnd) {
  if (variant == 1 && d.st.GraphicsMode == 1 && files::FileExists(DiskName(name + "G."))) name += "G.";

  // Shared and normal opening are the same on this system: the file is only read.
  std::optional<std::string> content;
  if (std::string bytes; files::FileExists(DiskName(name)) && files::ReadWholeFile(DiskName(name), bytes))
    content = std::move(bytes);
  if (!content) {
    // Missing, or present but unreadable (a folder, no permission): the sysop's message either way.
    std::string text = d.st.FileNotFoundText;
    output::DoorPrint(d, text, 1, 1, 12);
  } else {
    int count = 0;
    bool stop = false;
    for (std::string_view line : SplitLines(*content)) {
      if (stop) break;
      output::ColourPrintLine(d, line);

      // Any other key, a sysop's among them, is taken and dropped.
      KeyLook keys = LookAtKeys(d);
      if (IsStopKey(keys.caller.text) || IsStopKey(keys.local.text)) stop = true;

      ++count;
      if (count == 24) {
        if (morePrompts == 0) {
          count = 25;
        } else {
          RunCommand(d, "MORE");
          if (d.st.InputText == "N") count = -1;
          else if (d.st.InputText == "C") count = 25;
          else count = 0;
        }
      }
      if (count == -1) stop = true;
    }
  }

  if (pauseAtEnd == 1) RunCommand(d, "PRES");
}

void DisplayFile(frame::Door& d, const char* name, int variant, int morePrompts, int pauseAtEnd) {
  std::string copy(name);
  DisplayFile(d, copy, variant, morePrompts, pauseAtEnd);
}

void MorePrompt(frame::Door& d) {
  Pause(d, kMoreText);
  std::string& answer = d.st.InputText;
  answer = text::UpperAscii(answer);
  if (answer != "Y" && answer != "N" && answer != "C") answer = "Y";
  d.st.UtilResult = answer;
  output::EraseLine(d);
}

void PressAnyKey(frame::Door& d) {
  Pause(d, kPressAnyKeyText);
  output::EraseLine(d);
}

}  // namespace input
