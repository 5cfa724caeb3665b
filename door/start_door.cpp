#include "door/start_door.h"

#include "door/door.h"
#include "door/local_login.h"

namespace door {

void StartDoor(Door& d, const std::string&) {
  d.st.BoardType = "LOCAL";
  ReadDropFile(d);
}

void ReadDropFile(Door& d) { LocalLogin(d); }

}  // namespace door
