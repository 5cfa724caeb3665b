// Command words MORE, PRES(S) and NAME through UtilCommand / UtilArgument / UtilResult.
#pragma once

namespace frame {
struct Door;
}

namespace input {

void TextCommand(frame::Door& d);
void ProperName(frame::Door& d);

}  // namespace input
