// SPLEDIT's plain console: clear screen, print a line, read a typed line, read one key.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace editor {

class Console {
 public:
  Console(std::FILE* in, std::FILE* out, bool outIsTerminal)
      : in_(in), out_(out), outTerminal_(outIsTerminal) {}

  // ANSI clear and home, only when the output is a terminal (a log or pipe stays clean).
  void ClearScreen();
  void Print(std::string_view text);
  void Line(std::string_view text) {
    Print(text);
    Print("\n");
  }
  // One typed line without its line end, converted from the terminal's UTF-8 to CP437.
  // False at end of input (a last line without a line end still counts as a line).
  bool ReadLine(std::string& line);
  // One key without echo: non-canonical for this read only when input is a terminal; from a
  // pipe or file, the first byte of the next line (the rest of that line is dropped).
  // False at end of input (Ctrl-D on a terminal).
  bool ReadKey(char& key);

 private:
  std::FILE* in_;
  std::FILE* out_;
  bool outTerminal_;
};

}  // namespace editor
