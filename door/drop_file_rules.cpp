#include "door/drop_file_rules.h"

#include "door/door.h"

namespace door {

void SplitUserName(Door& d) {
  auto p = d.st.UserName.find(' ');
  if (p == std::string::npos) {
    d.st.UserFirstName = d.st.UserName;
    return;
  }
  d.st.UserFirstName = d.st.UserName.substr(0, p);
  d.st.UserLastName = d.st.UserName.substr(p + 1);
}

void DropFilePresenceTest(Door&) {}
void CompleteDoorState(Door& d, void (*readerDefaults)(Door&)) {
  if (readerDefaults) readerDefaults(d);
  d.st.ForeColour = 7;
}
std::string NumberText(double, bool, std::string_view lineEnd) { return " 0 " + std::string(lineEnd); }

}  // namespace door
