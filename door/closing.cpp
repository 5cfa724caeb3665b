#include "door/closing.h"

#include "frame/door.h"
#include "door/door32_sys.h"
#include "door/drop_files.h"
#include "frame/exit_status.h"
#include "frame/upcalls.h"
#include "input/display_files.h"
#include "line/carrier.h"
#include "output/output_primitives.h"
#include "serial/serial_driver.h"

namespace door {

namespace {

void Farewell(frame::Door& d) {
  output::DoorPrint(d, "Closing Door ", 0, 0, 10);
  for (int i = 0; i < 3; ++i) {
    line::Delay(d, 1);
    output::DoorPrint(d, ". ", 0, 0, 13);
  }
  output::DoorPrint(d, "Click!", 0, 1, 12);
  output::DoorPrint(d, "Returning you to PCBoard ", 0, 0, 14);
  output::DoorPrint(d, ". . . ", 0, 0, 13);
  output::DoorPrint(d, "Please wait ", 0, 0, 15);
  output::DoorPrint(d, ". . .", 0, 1, 13);
}

}  // namespace

bool WriteDropFile(frame::Door& d) {
  const std::string& type = d.st.BoardType;
  if (type == "PCB14") return WritePcboardSys14(d);
  if (type.starts_with("PCB12")) return WritePcboardSys12(d);
  if (type == "DOORSYS") return WriteDoorSys(d);
  if (type == "WILDCAT") return WriteCallinfoBbs(d);
  if (type == "RBBS") return WriteDorinfo(d);
  if (type == "DOOR32") return WriteDoor32Sys(d);
  return true;  // LOCAL: no board to hand anything back to
}

// A closing may start again from inside the farewell (carrier lost in a delay, time up in a
// print). The inner one finishes the work and its frame::ProgramEnd unwinds through the outer one
// to main. A third one (time up inside the second farewell) goes straight to the end, so
// no more than two farewells are ever nested.
void CloseDoor(frame::Door& d) {
  ++d.closingDepth;
  if (d.closingDepth <= 2) Farewell(d);

  frame::ProgramEnd end{frame::kExitOk, ""};
  if (!d.dropFileWritten) {
    d.dropFileWritten = true;
    if (!WriteDropFile(d)) {
      end.status = frame::kExitWriteBack;
      end.message = "The drop file ( " + d.st.DropFilePath + " ) could not be written back!";
    }
  }
  // Nothing to restore for file sharing here: no retry count was changed at start-up.
  if (d.st.BaudRate != 1 && d.st.PortName != "COM0:") serial::ComClose(d.com, d.st.ComPort);
  // Whatever is still open, the driver's destructor restores the line on the way out.
  throw end;
}

const frame::Upcalls& DoorUpcalls() {
  static constexpr frame::Upcalls kTable{CloseDoor, input::MorePrompt, input::PressAnyKey};
  return kTable;
}

}  // namespace door
