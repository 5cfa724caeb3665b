// The proper-cased form of a name, as the NAME command and the @FIRST@ macro give it.
#pragma once

#include <string>
#include <string_view>

namespace output {

// Touches no state; an empty or blank name gives an empty text.
std::string ProperCase(std::string_view name);

}  // namespace output
