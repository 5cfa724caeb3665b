#include "frame/door.h"

#include <cstdint>
#include <limits>

#include "console/attribute.h"
#include "frame/diagnostics.h"
#include "frame/invariant.h"
#include "frame/upcalls.h"

namespace frame {

Shown::Shown(const DoorState& s)
    : BaudRate(s.BaudRate),
      NodeNumber(s.NodeNumber),
      NetworkMode(s.NetworkMode),
      GraphicsMode(s.GraphicsMode),
      MinutesLeft(s.MinutesLeft),
      DoorStartTime(s.DoorStartTime),
      PrinterOn(s.PrinterOn),
      PageBell(s.PageBell),
      CallerAlarm(s.CallerAlarm),
      SysopNext(s.SysopNext),
      ExitToDos(s.ExitToDos),
      BoardName(s.BoardName),
      SysopName(s.SysopName),
      ProgramTitle(s.ProgramTitle),
      ProgramVersion(s.ProgramVersion),
      UserName(s.UserName),
      UserFirstName(s.UserFirstName),
      City(s.City),
      DataPhone(s.DataPhone),
      HomePhone(s.HomePhone),
      LastDateOn(s.LastDateOn),
      LastTimeOn(s.LastTimeOn),
      ExpDate(s.ExpDate),
      SecurityLevel(s.SecurityLevel),
      TimesOn(s.TimesOn),
      Uploads(s.Uploads),
      Downloads(s.Downloads),
      BytesLeft(s.BytesLeft),
      DownloadBytes(s.DownloadBytes),
      UploadBytes(s.UploadBytes),
      ByteLimit(s.ByteLimit),
      VideoSegment(s.VideoSegment) {}

namespace {

void CloseFromBelow(void* door, bool callerGone) {
  Door& d = *static_cast<Door*>(door);
  if (callerGone) {
    SPLASH_MUST(console::WinSetAttribute(d.win, d.st.CurrentWindow, console::LocalAttribute(12, 0)));
    SPLASH_MUST(console::WinPrint(d.win, d.st.CurrentWindow, "\r\nCarrier Dropped...\r\n"));
    d.st.BaudRate = 1;
  }
  CloseDoor(d);
}

}  // namespace

Door::Door(platform::Platform& p)
    : pf(p),
      win(video),
      com(p.serial, p.clock, p.waiter),
      minutes{p.clock, time, st.EndMinute, st.MinutesLeft, st.CreditMinutes, st.DoorStartTime},
      link{p.clock,
           p.waiter,
           p.terminal,
           com,
           video,
           minutes,
           st.BaudRate,
           st.ComPort,
           ending,
           session,
           Closer(CloseFromBelow, this),
           std::numeric_limits<uint64_t>::max(),
           false,
           {}},
      screen{link,
             minutes,
             win,
             video,
             st.CurrentWindow,
             st.ForeColour,
             st.BackColour,
             st.InputColour,
             st.CentreColumn,
             st.GraphicsMode,
             st.PageBell,
             Shown(st),
             Pauses{}},
      keys{screen,
           link,
           minutes,
           p.settings,
           log,
           st.InactivitySeconds,
           st.ValidChars,
           st.DefaultValidChars,
           st.SkipEnterNewline,
           st.MenuUpKey,
           st.MenuDownKey,
           st.MenuScrollHint,
           st.MenuNumberHint,
           st.FileNotFoundText,
           st.PrinterOn,
           st.PageBell,
           st.CallerAlarm,
           st.SysopNext,
           st.ExitToDos} {}

void Closer::Run(bool callerGone) const {
  SPLASH_INVARIANT(fn_ != nullptr);
  fn_(door_, callerGone);
  InvariantFailed("the closing sequence returned", __FILE__, __LINE__);
}
void Closer::Close() const { Run(false); }
void Closer::CallerGone() const { Run(true); }

void Pauses::More() const {
  SPLASH_INVARIANT(more != nullptr);
  more(door);
}
void Pauses::AnyKey() const {
  SPLASH_INVARIANT(anyKey != nullptr);
  anyKey(door);
}

}  // namespace frame
