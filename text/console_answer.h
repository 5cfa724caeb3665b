// The console's answer rule: how a line typed at an INPUT prompt becomes the answer.
#pragma once

#include <string>
#include <string_view>

namespace text {

// Printed on a line of its own when a typed line is refused; the question is then asked again.
inline constexpr std::string_view kRedoFromStart = "Redo from start";

// Blanks around the line are dropped. A line starting with a double quote yields the text up to
// the next one (blanks and commas kept; an unclosed quote runs to the end of the line). Refused
// (false): a comma outside quotes, or anything but blanks after the closing quote.
bool ConsoleAnswer(std::string_view line, std::string& answer);

}  // namespace text
