// Everything shown goes out twice: to the caller's line and to the local main window.
#pragma once

#include <string>
#include <string_view>

namespace door { struct Door; }

namespace output {

constexpr int KeepColour = -5;

void DoorPrint(door::Door& d, std::string& text, int bell, int newLines, int colour);
// For literals: prints a copy.
void DoorPrint(door::Door& d, const char* text, int bell, int newLines, int colour);
void SendRemote(door::Door& d, std::string_view text);
void WaitSent(door::Door& d);
void SelectColour(door::Door& d, std::string& code, int fore, int back);
std::string AnsiColour(int fore, int back);
uint8_t LocalAttribute(int fore, int back);
void LocalColour(door::Door& d, int fore, int back);
void LocalPrint(door::Door& d, std::string_view text, int newline);
void LocalLocate(door::Door& d, int row, int col);
void LocalPadTo(door::Door& d, int col);
void LocalKey(door::Door& d, int& hit, std::string& key);
void NewLines(door::Door& d, int count);
void Beep(door::Door& d);
void ClearScreen(door::Door& d);
void CentreNext(door::Door& d, std::string_view text);
int CentrePad(door::Door& d);
void Locate(door::Door& d, int& row, int& col);
void EraseLine(door::Door& d);
void EraseFrom(door::Door& d, int col);

// Text the caller controls (names, typed keys, answers): sent and shown as is, never markup.
void PlainPrint(door::Door& d, std::string_view text);

}  // namespace output
