#include "text/console_answer.h"

#include "text/text_ops.h"

namespace text {

bool ConsoleAnswer(std::string_view line, std::string& answer) {
  std::string t = TrimBoth(line);
  if (!t.empty() && t[0] == '"') {
    size_t close = t.find('"', 1);
    if (close == std::string::npos) {
      answer = t.substr(1);
      return true;
    }
    // The console took the quote as the end of the item: more text there is a second item.
    if (close + 1 != t.size()) return false;
    answer = t.substr(1, close - 1);
    return true;
  }
  if (t.find(',') != std::string::npos) return false;
  answer = t;
  return true;
}

}  // namespace text
