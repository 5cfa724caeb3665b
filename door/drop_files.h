// The four board families' drop files: readers at start-up, writers at closing.
#pragma once

namespace door {

struct Door;

void ReadPcboardSys14(Door& d);
void ReadPcboardSys12(Door& d);
void ReadDoorSys(Door& d);
void ReadCallinfoBbs(Door& d);
void ReadDorinfo(Door& d);

// Writers return false (after one local message) when the file cannot be read or written.
bool WritePcboardSys14(Door& d);
bool WritePcboardSys12(Door& d);
bool WriteDoorSys(Door& d);
bool WriteCallinfoBbs(Door& d);
bool WriteDorinfo(Door& d);

}  // namespace door
