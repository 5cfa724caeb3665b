#include "text/text_ops.h"

namespace text {

std::string CutRange(std::string_view text, int first, int last) {
  std::string out;
  if (first > 1) out.append(text.substr(0, std::min<size_t>(text.size(), static_cast<size_t>(first - 1))));
  if (last >= 0 && static_cast<size_t>(last) < text.size())
    out.append(text.substr(static_cast<size_t>(last)));
  return out;
}

std::string TrimBoth(std::string_view text) {
  size_t b = 0, e = text.size();
  while (b < e && text[b] == ' ') ++b;
  while (e > b && text[e - 1] == ' ') --e;
  return std::string(text.substr(b, e - b));
}

std::string UpperAscii(std::string_view text) {
  std::string s(text);
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

}  // namespace text
