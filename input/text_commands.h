// Command words MORE, PRES(S) and NAME, as display files and the game give them.
#pragma once

#include <string>
#include <string_view>

namespace frame {
struct Keys;
}

namespace input {

// Each word that starts with the first four letters of command (in any case) runs in turn.
// Returns the More prompt's answer, or the proper-cased argument for NAME (a non-empty one);
// otherwise empty.
std::string TextCommand(frame::Keys& in, std::string_view command, std::string_view argument = {});

}  // namespace input
