#include "door/local_login.h"

#include "door/door.h"

namespace door {

void LocalLogin(Door& d) {
  d.st.BaudRate = 1;
  d.st.UserName = "SYSOP";
}
std::string ConsoleInput(Door&, const std::string&, int) { return ""; }

}  // namespace door
