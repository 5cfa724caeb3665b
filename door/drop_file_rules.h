// Rules every drop-file reader and writer shares.
#pragma once

#include <string>
#include <string_view>

namespace frame {
struct Door;
struct DoorState;
}  // namespace frame

namespace door {
struct DropFileFields;
}

namespace door {

// UserFirstName / UserLastName from UserName at its first blank.
void SplitUserName(frame::DoorState& s, DropFileFields& own);
// Ends the program with "Could not find ( path )!" when DropFilePath is missing.
void DropFilePresenceTest(frame::Door& d);
// Before the file is read: DataBits 8, SysopName rebuilt, the presence test.
void BeginDropFileRead(frame::Door& d);
// After the file is read: port opening, end minute, minutes left, start time, ForeColour 7.
// The reader's own defaults come between (the caller passes them as a function).
void CompleteDoorState(frame::Door& d, void (*readerDefaults)(frame::DoorState&, DropFileFields&) = nullptr);
// " 8 \r\n", "-1 \r\n": the number form of the line-oriented drop files (lineEnd given).
std::string NumberText(double value, bool isDouble, std::string_view lineEnd = "\r\n");
// The file layer's reasons start with the path; the drop-file messages name the file once,
// as the board wrote it.
std::string ReasonOnly(const std::string& why);

}  // namespace door
