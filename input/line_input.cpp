#include "input/line_input.h"

#include "door/door.h"

namespace input {

void GetInput(door::Door& d, std::string_view, int, int) { d.st.InputText.clear(); }
void StartWaitChecks(door::Door&, WaitChecks&) {}
void RunWaitChecks(door::Door&, WaitChecks&) {}
void RestartInactivity(door::Door&, WaitChecks&) {}
void EraseLastChar(door::Door&, std::string& text) { if (!text.empty()) text.pop_back(); }

}  // namespace input
