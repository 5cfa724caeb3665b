#include "output/output_primitives.h"

#include "door/door.h"

namespace output {

void DoorPrint(door::Door&, std::string&, int, int, int) {}
void DoorPrint(door::Door& d, const char* text, int bell, int newLines, int colour) {
  std::string copy(text);
  DoorPrint(d, copy, bell, newLines, colour);
}
void SendRemote(door::Door&, std::string_view) {}
void WaitSent(door::Door&) {}
void SelectColour(door::Door&, std::string& code, int, int) { code.clear(); }
std::string AnsiColour(int, int) { return ""; }
uint8_t LocalAttribute(int fore, int back) { return static_cast<uint8_t>(fore + 16 * back); }
void LocalColour(door::Door&, int, int) {}
void LocalPrint(door::Door&, std::string_view, int) {}
void LocalLocate(door::Door&, int, int) {}
void LocalPadTo(door::Door&, int) {}
void LocalKey(door::Door&, int& hit, std::string& key) { hit = 0; key.clear(); }
void NewLines(door::Door&, int) {}
void Beep(door::Door&) {}
void ClearScreen(door::Door&) {}
void CentreNext(door::Door&, std::string_view) {}
int CentrePad(door::Door&) { return 0; }
void Locate(door::Door&, int&, int&) {}
void EraseLine(door::Door&) {}
void EraseFrom(door::Door&, int) {}
void PlainPrint(door::Door&, std::string_view) {}

}  // namespace output
