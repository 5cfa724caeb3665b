#include "door/closing.h"

#include "door/drop_file_fields.h"
#include "door/drop_file_formats.h"
#include "door/drop_file_rules.h"
#include "files/read.h"
#include "files/replace.h"
#include "frame/diagnostics.h"
#include "frame/door.h"
#include "frame/exit_status.h"
#include "frame/invariant.h"
#include "frame/upcalls.h"
#include "input/display_files.h"
#include "line/carrier.h"
#include "line/time_accounting.h"
#include "output/output_primitives.h"
#include "serial/serial_driver.h"

namespace door {

namespace {

void Farewell(frame::Door& d) {
  output::DoorPrint(d.screen, "Closing Door ", 0, 0, 10);
  for (int i = 0; i < 3; ++i) {
    // Once the caller is gone (d.ending) the delays return at once: the board may kill the
    // door soon after a hang-up, and the drop file must be back by then.
    line::Delay(d.link, 1);
    output::DoorPrint(d.screen, ". ", 0, 0, 13);
  }
  output::DoorPrint(d.screen, "Click!", 0, 1, 12);
  output::DoorPrint(d.screen, "Returning you to PCBoard ", 0, 0, 14);
  output::DoorPrint(d.screen, ". . . ", 0, 0, 13);
  output::DoorPrint(d.screen, "Please wait ", 0, 0, 15);
  output::DoorPrint(d.screen, ". . .", 0, 1, 13);
}

// The one message of a write-back that failed, shown locally, logged and handed on to the end.
std::string WriteBackFailed(frame::Door& d, const std::string& reason) {
  std::string message = "Could not write back ( " + DropFields(d).DropFilePath + " ): " + reason;
  frame::TellSysop(d, message, 12);
  return message;
}

}  // namespace

std::string WriteDropFile(frame::Door& d) {
  const DropFileFormat* format = FormatOf(DropFields(d).BoardType);
  if (!format || !format->write) return "";  // no board to hand anything back to
  std::string why, board;
  if (!files::ReadWholeFile(DropFields(d).DropFilePath, board, &why))
    return WriteBackFailed(d, ReasonOnly(why));
  WriteFacts now{line::MinutesLeftNow(d.minutes), d.startedRemote};
  DropFileWrite out = WriteDropFileBytes(*format, d.st, DropFields(d), board, now);
  if (!out.problem.empty()) return WriteBackFailed(d, out.problem);
  if (!files::AtomicReplace(DropFields(d).DropFilePath, out.bytes, &why))
    return WriteBackFailed(d, ReasonOnly(why));
  return "";
}

// A closing may start again from inside the farewell (carrier lost in a delay, time up in a
// print). The inner one finishes the work and its frame::ProgramEnd unwinds through the outer one
// to main. A third one (time up inside the second farewell) goes straight to the end, so
// no more than two farewells are ever nested.
void CloseDoor(frame::Door& d) {
  ++d.closingDepth;
  // The third closing ends without a farewell, so nothing can start a fourth.
  SPLASH_INVARIANT(d.closingDepth <= 3);
  // Whoever ended the session said why first; a closing nobody explained is the normal one.
  frame::NoteSessionEnd(d, frame::SessionEnd::kNormal);
  if (d.closingDepth <= 2) Farewell(d);

  frame::ProgramEnd end{frame::kExitOk, ""};
  if (!d.dropFileWritten) {
    d.dropFileWritten = true;
    if (std::string failed = WriteDropFile(d); !failed.empty()) {
      end.status = frame::kExitWriteBack;
      end.message = failed;
    }
  }
  if (d.session.hits == frame::HitsOutcome::kNotSaved && end.status == frame::kExitOk) {
    end.status = frame::kExitScoreNotSaved;
    end.message = "SYSOP.DAT was not saved: " + d.session.saveProblem;
  }
  d.st.MinutesLeft = line::MinutesLeftNow(d.minutes);
  frame::ReportSessionEnd(d);
  // Nothing to restore for file sharing here: no retry count was changed at start-up.
  if (d.st.BaudRate != 1 && DropFields(d).PortName != "COM0:")
    (void)serial::ComClose(d.com, d.st.ComPort);  // its result is not looked at
  // Whatever is still open, the driver's destructor restores the line on the way out.
  throw end;
}

void InstallUpcalls(frame::Door& d) {
  static constexpr frame::Upcalls kTable{CloseDoor};
  d.up = &kTable;
  d.screen.pauses = input::PromptPauses(d.keys);
}

}  // namespace door
