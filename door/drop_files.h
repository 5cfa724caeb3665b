// The four board families' drop files: readers at start-up, writers at closing.
#pragma once

namespace frame { struct Door; }

namespace door {

void ReadPcboardSys14(frame::Door& d);
void ReadPcboardSys12(frame::Door& d);
void ReadDoorSys(frame::Door& d);
void ReadCallinfoBbs(frame::Door& d);
void ReadDorinfo(frame::Door& d);

// Writers return false (after one local message) when the file cannot be read or written.
bool WritePcboardSys14(frame::Door& d);
bool WritePcboardSys12(frame::Door& d);
bool WriteDoorSys(frame::Door& d);
bool WriteCallinfoBbs(frame::Door& d);
bool WriteDorinfo(frame::Door& d);

}  // namespace door
