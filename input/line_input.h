// The one way the door reads typed answers, from the caller's line and the local keyboard.
#pragma once

#include <string>
#include <string_view>

namespace frame {
struct Keys;
}

namespace input {

// maxLength: N at most N characters, 0 any number, -1 a single key. Returns the answer.
std::string GetInput(frame::Keys& in, std::string_view prompt, int maxLength, int promptColour);
// Removes the last character and backspaces it away on both sides; nothing when empty.
void EraseLastChar(frame::Keys& in, std::string& text);

}  // namespace input
