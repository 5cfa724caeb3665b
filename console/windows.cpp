#include "console/windows.h"

namespace console {

int WinDefine(Windows&, int, int, int, int, int, int) { return 0; }
int WinAnsiOn(Windows&, int) { return 0; }
int WinSetVideoSegment(Windows&, int, uint16_t) { return 0; }
int WinPrint(Windows&, int, std::string_view) { return 0; }
int WinGetCursor(const Windows&, int, int& row, int& col) { row = col = 1; return 0; }
int WinLocate(Windows&, int, int, int) { return 0; }
int WinClear(Windows&, int) { return 0; }
int WinSetAttribute(Windows&, int, uint8_t) { return 0; }

}  // namespace console
