#include "output/proper_case.h"

#include "text/text_ops.h"

namespace output {

namespace {
bool IsLower(char c) { return c >= 'a' && c <= 'z'; }
bool IsUpper(char c) { return c >= 'A' && c <= 'Z'; }
char Upper(char c) { return static_cast<char>(c - 'a' + 'A'); }
char Lower(char c) { return static_cast<char>(c - 'A' + 'a'); }
}  // namespace

std::string ProperCase(std::string_view name) {
  std::string v = text::TrimBoth(name);
  if (v.empty()) return v;
  if (IsLower(v[0])) v[0] = Upper(v[0]);
  // Only ASCII letters change. After a full stop, apostrophe or blank the next letter is
  // raised and then skipped, so it is never lowered again.
  for (size_t i = 1; i < v.size();) {
    char c = v[i];
    if (c == '.' || c == '\'' || c == ' ') {
      if (i + 1 < v.size() && IsLower(v[i + 1])) v[i + 1] = Upper(v[i + 1]);
      i += 2;
    } else {
      if (IsUpper(c)) v[i] = Lower(c);
      ++i;
    }
  }
  return v;
}

}  // namespace output
