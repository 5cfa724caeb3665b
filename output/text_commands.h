// Command words MORE, PRES(S) and NAME through UtilCommand / UtilArgument / UtilResult.
#pragma once

#include <string>
#include <string_view>

namespace frame {
struct Door;
}

namespace output {

void TextCommand(frame::Door& d);
void ProperName(frame::Door& d);
// The proper-cased form ProperName stores, for a non-empty argument; touches no state.
std::string ProperCase(std::string_view name);

}  // namespace output
