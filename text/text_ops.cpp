#include "text/text_ops.h"

namespace text {

std::string CutRange(std::string_view text, int first, int last) {
  std::string out;
  if (first > 1) out.append(text.substr(0, std::min<size_t>(text.size(), static_cast<size_t>(first - 1))));
  if (last >= 0 && static_cast<size_t>(last) < text.size())
    out.append(text.substr(static_cast<size_t>(last)));
  return out;
}

std::string TrimBoth(std::string_view text) { return TrimLeft(TrimRight(text)); }

std::string TrimLeft(std::string_view text) {
  size_t b = 0;
  while (b < text.size() && text[b] == ' ') ++b;
  return std::string(text.substr(b));
}

std::string TrimRight(std::string_view text) {
  size_t e = text.size();
  while (e > 0 && text[e - 1] == ' ') --e;
  return std::string(text.substr(0, e));
}

std::string UpperAscii(std::string_view text) {
  std::string s(text);
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

}  // namespace text
