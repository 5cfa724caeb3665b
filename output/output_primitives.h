// Everything shown goes out twice: to the caller's line and to the local main window.
#pragma once

#include <string>
#include <string_view>

namespace frame { struct Door; }

namespace output {

constexpr int KeepColour = -5;

void DoorPrint(frame::Door& d, std::string& text, int bell, int newLines, int colour);
// For literals: prints a copy.
void DoorPrint(frame::Door& d, const char* text, int bell, int newLines, int colour);
void SendRemote(frame::Door& d, std::string_view text);
void WaitSent(frame::Door& d);
void SelectColour(frame::Door& d, std::string& code, int fore, int back);
std::string AnsiColour(int fore, int back);
void LocalColour(frame::Door& d, int fore, int back);
void LocalPrint(frame::Door& d, std::string_view text, int newline);
void LocalLocate(frame::Door& d, int row, int col);
void LocalPadTo(frame::Door& d, int col);
void LocalKey(frame::Door& d, int& hit, std::string& key);
void NewLines(frame::Door& d, int count);
void Beep(frame::Door& d);
void ClearScreen(frame::Door& d);
void CentreNext(frame::Door& d, std::string_view text);
int CentrePad(frame::Door& d);
void Locate(frame::Door& d, int& row, int& col);
void EraseLine(frame::Door& d);
void EraseFrom(frame::Door& d, int col);

// Text the caller controls (names, typed keys, answers): sent and shown as is, never markup.
void PlainPrint(frame::Door& d, std::string_view text);

}  // namespace output
