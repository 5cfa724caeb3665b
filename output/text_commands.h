// Command words MORE, PRES(S) and NAME through UtilCommand / UtilArgument / UtilResult.
#pragma once

namespace door { struct Door; }

namespace output {

void TextCommand(door::Door& d);
void ProperName(door::Door& d);

}  // namespace output
