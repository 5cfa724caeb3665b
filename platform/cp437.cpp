#include "platform/cp437.h"

namespace platform {

char32_t Cp437ToUnicode(uint8_t byte) { return byte == 0 ? U' ' : char32_t(byte); }
std::string Cp437ToUtf8(std::string_view s) { return std::string(s); }
std::string Utf8ToCp437(std::string_view s) { return std::string(s); }

}  // namespace platform
