#include "input/sysop_keys.h"

#include <cstdint>
#include <optional>
#include <string>

#include "console/windows.h"
#include "files/private_file.h"
#include "frame/diagnostics.h"
#include "frame/door.h"
#include "frame/invariant.h"
#include "frame/upcalls.h"
#include "output/output_primitives.h"
#include "output/status_line.h"
#include "platform/sysop_terminal.h"
#include "platform/video_buffer.h"
#include "serial/serial_driver.h"

namespace input {

namespace {

constexpr const char* kScreenSaveFile = "HW40.BSV";
constexpr int kScreenBytes = platform::kScreenRows * platform::kScreenCols * 2;
constexpr size_t kHeaderBytes = 7;
constexpr const char* kShellOffText = "The sysop's shell is off (SPLASH_SHELL=on turns it on).";

// -1 and 0 swap; any other value is left alone. True when the flag changed.
bool Toggle(int& flag) {
  if (flag != -1 && flag != 0) return false;
  flag = flag == -1 ? 0 : -1;
  return true;
}

void PutWord(std::string& out, unsigned v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>((v >> 8) & 0xFF));
}

unsigned GetWord(const std::string& in, size_t at) {
  return static_cast<unsigned char>(in[at]) | (static_cast<unsigned char>(in[at + 1]) << 8);
}

// The saved screen as the file holds it: marker, segment, offset, length, then the cells.
std::string ScreenImage(const frame::Door& d) {
  std::string out;
  out.reserve(kHeaderBytes + kScreenBytes);
  out.push_back(static_cast<char>(0xFD));
  PutWord(out, d.st.VideoSegment);
  PutWord(out, 0);
  PutWord(out, kScreenBytes);
  for (const auto& c : d.video.Screen()) {
    out.push_back(static_cast<char>(c.ch));
    out.push_back(static_cast<char>(c.attr));
  }
  return out;
}

// Cells from a saved image; false when the file is not one this door wrote.
bool RestoreImage(frame::Door& d, const std::string& image) {
  if (image.size() < kHeaderBytes || static_cast<unsigned char>(image[0]) != 0xFD) return false;
  unsigned offset = GetWord(image, 3), length = GetWord(image, 5);
  if (offset % 2 != 0 || offset + length > kScreenBytes || length % 2 != 0 ||
      image.size() < kHeaderBytes + length)
    return false;
  for (unsigned i = 0; i < length; i += 2) {
    auto& cell = d.video.CellAt((offset + i) / 2);
    cell.ch = static_cast<uint8_t>(image[kHeaderBytes + i]);
    cell.attr = static_cast<uint8_t>(image[kHeaderBytes + i + 1]);
  }
  return true;
}

// The sysop leaves for a shell with the caller kept on the line, paused.
void DosShell(frame::Door& d, int64_t& deadlineMs) {
  output::NewLines(d.screen, 2);
  output::DoorPrint(d.screen, "Sysop has exited to DOS, please wait...", 0, 1, 11);

  const auto cells = d.video.Screen();  // the screen comes back from memory if the file fails
  std::string problem, why;
  bool saved = files::WritePrivateFile(kScreenSaveFile, ScreenImage(d), &why);
  if (!saved) problem = "Cannot write " + why;

  bool remote = d.st.BaudRate != 1;
  // Only a port that is not open refuses, and then there is nothing to hold or give back.
  if (remote) (void)serial::ComSuspend(d.com, d.st.ComPort);
  int status = d.pf.terminal.RunShell();
  if (remote) (void)serial::ComResume(d.com, d.st.ComPort);

  d.video.SetScreen(cells);
  if (saved) {
    std::string image;
    if (!files::ReadPrivateFile(kScreenSaveFile, image, &why))
      problem = "Cannot read " + why;
    else if (!RestoreImage(d, image))
      problem = std::string("Cannot read ") + kScreenSaveFile + ": not a saved screen";
    if (!files::RemoveFile(kScreenSaveFile, &why) && problem.empty()) problem = "Cannot delete " + why;
  }
  ++d.video.generation;  // the whole screen is shown again
  if (!problem.empty()) frame::TellSysop(d, problem);
  if (status < 0) frame::TellSysop(d, "No shell could be started.");

  output::NewLines(d.screen, 2);
  output::DoorPrint(d.screen, "Thank you for waiting!", 0, 1, 11);
  deadlineMs = d.pf.clock.MonotonicMs() + static_cast<int64_t>(d.st.InactivitySeconds) * 1000;
}

// Off unless the sysop turned it on: one line for whoever sits at the local screen, nothing
// for the caller, and the input goes on as if no key had come.
void ShellOff(frame::Door& d) {
  int row = 0, col = 0;
  SPLASH_MUST(console::WinGetCursor(d.win, d.st.CurrentWindow, row, col));
  if (col > 1) output::LocalPrint(d.screen, "", 1);
  // Logged too: on a headless door nobody at the keyboard asked for it.
  frame::TellSysop(d, kShellOffText);
}

void ReturnToBoard(frame::Door& d) {
  output::NewLines(d.screen, 3);
  frame::NoteSessionEnd(d, frame::SessionEnd::kSysop);
  output::DoorPrint(d.screen, "Sysop requested you return to PCBoard...", 1, 1, 12);
  frame::CloseDoor(d);
}

// A toggle and, for the pairs, the flag that goes off with it.
struct FlagKey {
  const std::string& key;
  int frame::DoorState::*flag;
  int frame::DoorState::*partner;
};

const FlagKey kFlagKeys[] = {
    {platform::keys::F3, &frame::DoorState::PrinterOn, nullptr},
    {platform::keys::F4, &frame::DoorState::PageBell, nullptr},
    {platform::keys::F7, &frame::DoorState::CallerAlarm, nullptr},
    {platform::keys::AltN, &frame::DoorState::SysopNext, &frame::DoorState::ExitToDos},
    {platform::keys::AltX, &frame::DoorState::ExitToDos, &frame::DoorState::SysopNext},
};

}  // namespace

void HandleSysopKey(frame::Door& d, std::string_view key, int64_t& deadlineMs) {
  for (const auto& k : kFlagKeys) {
    if (key != k.key) continue;
    if (!Toggle(d.st.*k.flag)) return;
    if (k.partner) d.st.*k.partner = 0;
    output::StatusLine(d.screen);
    return;
  }
  if (key == platform::keys::F8) ReturnToBoard(d);
  if (key == platform::keys::F5) {
    if (d.pf.settings.shellOn) {
      DosShell(d, deadlineMs);
    } else {
      ShellOff(d);
    }
  }
  // Any other key (F10 during a chat among them) does nothing.
}

}  // namespace input
