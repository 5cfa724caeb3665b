#include "input/text_commands.h"

#include "frame/door.h"
#include "input/display_files.h"
#include "output/proper_case.h"
#include "text/text_ops.h"

namespace input {

namespace {
bool StartsWith4(const std::string& word, std::string_view name) { return word.substr(0, 4) == name; }
}  // namespace

void TextCommand(frame::Door& d) {
  d.st.UtilCommand = text::UpperAscii(d.st.UtilCommand);
  // Each word is tested in turn, without stopping at the first match.
  if (StartsWith4(d.st.UtilCommand, "MORE")) input::MorePrompt(d);
  if (StartsWith4(d.st.UtilCommand, "PRES")) input::PressAnyKey(d);
  if (StartsWith4(d.st.UtilCommand, "NAME")) ProperName(d);
}

void ProperName(frame::Door& d) {
  if (d.st.UtilArgument.empty()) return;
  d.st.UtilResult = output::ProperCase(d.st.UtilArgument);
}

}  // namespace input
