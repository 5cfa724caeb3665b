#include "console/ansi_parser.h"

#include <string_view>

namespace console {

namespace {
constexpr std::string_view kFinals = "ABCDHfsuJKhlm";
}  // namespace

bool AnsiKnownFinal(uint8_t ch) { return kFinals.find(static_cast<char>(ch)) != std::string_view::npos; }

}  // namespace console
