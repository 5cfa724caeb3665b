// Command words MORE, PRES(S) and NAME through UtilCommand / UtilArgument / UtilResult.
#pragma once

#include <string>
#include <string_view>

namespace door { struct Door; }

namespace output {

void TextCommand(door::Door& d);
void ProperName(door::Door& d);
// The proper-cased form ProperName stores, for a non-empty argument; touches no state.
std::string ProperCase(std::string_view name);

}  // namespace output
