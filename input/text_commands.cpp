#include "input/text_commands.h"

#include "frame/door.h"
#include "input/display_files.h"
#include "output/proper_case.h"
#include "text/text_ops.h"

namespace input {

std::string TextCommand(frame::Door& d, std::string_view command, std::string_view argument) {
  const std::string word = text::UpperAscii(command).substr(0, 4);
  std::string result;
  if (word == "MORE") result = input::MorePrompt(d);
  if (word == "PRES") input::PressAnyKey(d);
  if (word == "NAME" && !argument.empty()) result = output::ProperCase(argument);
  return result;
}

}  // namespace input
