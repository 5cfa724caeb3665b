#include "door/drop_files.h"

#include "door/door.h"

namespace door {

void ReadPcboardSys14(Door&) {}
void ReadPcboardSys12(Door&) {}
void ReadDoorSys(Door&) {}
void ReadCallinfoBbs(Door&) {}
void ReadDorinfo(Door&) {}
bool WritePcboardSys14(Door&) { return true; }
bool WritePcboardSys12(Door&) { return true; }
bool WriteDoorSys(Door&) { return true; }
bool WriteCallinfoBbs(Door&) { return true; }
bool WriteDorinfo(Door&) { return true; }

}  // namespace door
