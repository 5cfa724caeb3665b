#include "editor/spledit.h"

#include <cctype>
#include <vector>

#include "editor/console.h"
#include "files/paths.h"
#include "gamedata/game_data.h"
#include "text/console_answer.h"
#include "text/cp437.h"

namespace editor {

namespace {

constexpr size_t kGameSlots = gamedata::kSlots;

// Prints the prompt and reads until the answer is acceptable; false at end of input.
bool Ask(Console& c, std::string_view prompt, std::string& answer) {
  for (;;) {
    c.Print(prompt);
    std::string line;
    if (!c.ReadLine(line)) return false;
    if (text::ConsoleAnswer(line, answer)) return true;
    c.Line(text::kRedoFromStart);
  }
}

// Adds expressions until the sysop answers anything but Y; false at end of input.
bool AddExpressions(Console& c, const std::string& path) {
  size_t held = gamedata::ListExpressions(path).size();
  bool told = false;
  for (;;) {
    c.ClearScreen();
    if (held >= kGameSlots && !told) {
      c.Line("SYSOP.DNK already holds " + std::to_string(held) +
             " expressions; the game shows only the first ten.");
      told = true;
    }
    std::string text, number;
    if (!Ask(c, "Enter The Expression: ", text)) return false;
    if (!Ask(c, "Enter Expression Number: ", number)) return false;
    std::string error;
    if (gamedata::AppendExpression(path, {number, text}, &error)) {
      ++held;
    } else {
      c.Line("The expression was not saved: " + error);
    }
    c.Line("");
    c.Line("Add Another Expression (Y/N)?");
    char key = 0;
    if (!c.ReadKey(key)) return false;
    c.Print("\n");
    if (std::toupper(static_cast<unsigned char>(key)) != 'Y') return true;
  }
}

// Lists every record of the file, however many; false at end of input.
bool ListExpressionFile(Console& c, const std::string& path) {
  c.ClearScreen();
  c.Line("EXPRESSION    ");
  bool missing = false, cutShort = false;
  std::string error;
  std::vector<gamedata::TextEntry> records = gamedata::ListExpressions(path, &missing, &cutShort, &error);
  if (missing) c.Line("(SYSOP.DNK does not exist yet: no expressions)");
  if (!error.empty()) c.Line("(" + error + ")");
  for (size_t i = 0; i < records.size(); ++i) {
    c.Line("");
    c.Line(text::Cp437ToUtf8(ZoneLine(records[i].number, records[i].text)));
    if (cutShort && i + 1 == records.size()) c.Line("(SYSOP.DNK ends in the middle of this record)");
  }
  c.Line("");
  std::string ignored;
  return Ask(c, "Press Enter to Continue? ", ignored);
}

}  // namespace

std::string ZoneLine(std::string_view number, std::string_view text) {
  constexpr size_t kZone = 14, kLastZone = 71;
  std::string out(number);
  size_t col = out.size() + 1;  // where the next character goes, from 1
  // A comma in a print list moves to the start of the next zone, or to a new line past the last.
  auto nextZone = [&] {
    size_t start = ((col - 1) / kZone + 1) * kZone + 1;
    if (start > kLastZone) {
      out += "\n";
      col = 1;
      return;
    }
    out.append(start - col, ' ');
    col = start;
  };
  nextZone();
  out += "  ";
  col += 2;
  nextZone();
  out += text;
  return out;
}

int RunSpledit(std::FILE* in, std::FILE* out, bool outIsTerminal, const std::string& dataPath) {
  Console c(in, out, outIsTerminal);
  for (;;) {
    c.ClearScreen();
    c.Line("1.Enter a Dunk Expression");
    c.Line("2.View the Expressions");
    c.Line("3.Quit");
    std::string answer;
    bool more = Ask(c, "Enter your selection ", answer);
    if (more) {
      if (answer == "3") {
        c.ClearScreen();
        c.Line("SPLEDIT   Splashtank Expression Editor Release 1.00");
        return 0;
      }
      if (answer == " ") continue;
      more = answer == "2" ? ListExpressionFile(c, dataPath) : AddExpressions(c, dataPath);
    }
    if (!more) {
      // End of input: nothing half-done is left behind, every record is already whole on disk.
      c.Print("\n");
      return 0;
    }
  }
}

int RunSpledit(std::FILE* in, std::FILE* out, bool outIsTerminal) {
  return RunSpledit(in, out, outIsTerminal, files::ResolvePath("SYSOP.DNK"));
}

}  // namespace editor
