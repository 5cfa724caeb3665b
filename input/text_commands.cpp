#include "input/text_commands.h"

#include "frame/keys.h"
#include "input/display_files.h"
#include "output/proper_case.h"
#include "text/text_ops.h"

namespace input {

std::string TextCommand(frame::Keys& in, std::string_view command, std::string_view argument) {
  const std::string word = text::UpperAscii(command).substr(0, 4);
  std::string result;
  if (word == "MORE") result = input::MorePrompt(in);
  if (word == "PRES") input::PressAnyKey(in);
  if (word == "NAME" && !argument.empty()) result = output::ProperCase(argument);
  return result;
}

}  // namespace input
