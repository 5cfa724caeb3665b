#include "input/sysop_keys.h"

#include <cstdint>
#include <optional>
#include <string>

#include "console/windows.h"
#include "files/private_file.h"
#include "frame/diagnostics.h"
#include "frame/invariant.h"
#include "frame/keys.h"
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
std::string ScreenImage(const frame::Keys& in) {
  std::string out;
  out.reserve(kHeaderBytes + kScreenBytes);
  out.push_back(static_cast<char>(0xFD));
  PutWord(out, in.screen.shown.VideoSegment);
  PutWord(out, 0);
  PutWord(out, kScreenBytes);
  for (const auto& c : in.screen.video.Screen()) {
    out.push_back(static_cast<char>(c.ch));
    out.push_back(static_cast<char>(c.attr));
  }
  return out;
}

// Cells from a saved image; false when the file is not one this door wrote.
bool RestoreImage(frame::Keys& in, const std::string& image) {
  if (image.size() < kHeaderBytes || static_cast<unsigned char>(image[0]) != 0xFD) return false;
  unsigned offset = GetWord(image, 3), length = GetWord(image, 5);
  if (offset % 2 != 0 || offset + length > kScreenBytes || length % 2 != 0 ||
      image.size() < kHeaderBytes + length)
    return false;
  for (unsigned i = 0; i < length; i += 2) {
    auto& cell = in.screen.video.CellAt((offset + i) / 2);
    cell.ch = static_cast<uint8_t>(image[kHeaderBytes + i]);
    cell.attr = static_cast<uint8_t>(image[kHeaderBytes + i + 1]);
  }
  return true;
}

// The sysop leaves for a shell with the caller kept on the line, paused.
void DosShell(frame::Keys& in, int64_t& deadlineMs) {
  output::NewLines(in.screen, 2);
  output::DoorPrint(in.screen, "Sysop has exited to DOS, please wait...", 0, 1, 11);

  console::WinSettle(in.screen.win);            // the cells are read directly below
  const auto cells = in.screen.video.Screen();  // the screen comes back from memory if the file fails
  std::string problem, why;
  bool saved = files::WritePrivateFile(kScreenSaveFile, ScreenImage(in), &why);
  if (!saved) problem = "Cannot write " + why;

  bool remote = !in.link.Local();
  // Only a port that is not open refuses, and then there is nothing to hold or give back.
  if (remote) (void)serial::ComSuspend(in.link.com, in.link.ComPort);
  int status = in.link.terminal.RunShell();
  if (remote) (void)serial::ComResume(in.link.com, in.link.ComPort);

  in.screen.video.SetScreen(cells);
  if (saved) {
    std::string image;
    if (!files::ReadPrivateFile(kScreenSaveFile, image, &why))
      problem = "Cannot read " + why;
    else if (!RestoreImage(in, image))
      problem = std::string("Cannot read ") + kScreenSaveFile + ": not a saved screen";
    if (!files::RemoveFile(kScreenSaveFile, &why) && problem.empty()) problem = "Cannot delete " + why;
  }
  ++in.screen.video.generation;  // the whole screen is shown again
  if (!problem.empty()) frame::TellSysop(in, problem);
  if (status < 0) frame::TellSysop(in, "No shell could be started.");

  output::NewLines(in.screen, 2);
  output::DoorPrint(in.screen, "Thank you for waiting!", 0, 1, 11);
  deadlineMs = in.link.clock.MonotonicMs() + static_cast<int64_t>(in.InactivitySeconds) * 1000;
}

// Off unless the sysop turned it on: one line for whoever sits at the local screen, nothing
// for the caller, and the input goes on as if no key had come.
void ShellOff(frame::Keys& in) {
  int row = 0, col = 0;
  SPLASH_MUST(console::WinGetCursor(in.screen.win, in.screen.CurrentWindow, row, col));
  if (col > 1) output::LocalPrint(in.screen, "", 1);
  // Logged too: on a headless door nobody at the keyboard asked for it.
  frame::TellSysop(in, kShellOffText);
}

[[noreturn]] void ReturnToBoard(frame::Keys& in) {
  output::NewLines(in.screen, 3);
  frame::NoteSessionEnd(in.link.session, frame::SessionEnd::kSysop);
  output::DoorPrint(in.screen, "Sysop requested you return to PCBoard...", 1, 1, 12);
  in.link.close.Close();
}

// A board flag turned, and for the pairs the flag that goes off with it; the status line
// shows the change.
SysopKeyAsks Turn(frame::Keys& in, int& flag, int* partner = nullptr) {
  if (!Toggle(flag)) return SysopKeyAsks::kNothing;
  if (partner) *partner = 0;
  output::StatusLine(in.screen);
  return SysopKeyAsks::kNothing;
}

struct SysopKey {
  const std::string& key;
  SysopKeyAsks (*act)(frame::Keys& in, int64_t& deadlineMs);
};

// Every key the sysop has; any other (an unknown scan code) does nothing.
const SysopKey kSysopKeys[] = {
    {platform::keys::F3, [](frame::Keys& in, int64_t&) { return Turn(in, in.PrinterOn); }},
    {platform::keys::F4, [](frame::Keys& in, int64_t&) { return Turn(in, in.PageBell); }},
    {platform::keys::F7, [](frame::Keys& in, int64_t&) { return Turn(in, in.CallerAlarm); }},
    {platform::keys::AltN, [](frame::Keys& in, int64_t&) { return Turn(in, in.SysopNext, &in.ExitToDos); }},
    {platform::keys::AltX, [](frame::Keys& in, int64_t&) { return Turn(in, in.ExitToDos, &in.SysopNext); }},
    {platform::keys::F5,
     [](frame::Keys& in, int64_t& deadlineMs) {
       if (in.settings.shellOn)
         DosShell(in, deadlineMs);
       else
         ShellOff(in);
       return SysopKeyAsks::kNothing;
     }},
    {platform::keys::F8, [](frame::Keys& in, int64_t&) -> SysopKeyAsks { ReturnToBoard(in); }},
    // The chat belongs to line input; any other reader lets the key pass.
    {platform::keys::F10, [](frame::Keys&, int64_t&) { return SysopKeyAsks::kChat; }},
};

}  // namespace

SysopKeyAsks HandleSysopKey(frame::Keys& in, std::string_view key, int64_t& deadlineMs) {
  for (const auto& k : kSysopKeys)
    if (key == k.key) return k.act(in, deadlineMs);
  return SysopKeyAsks::kNothing;
}

}  // namespace input
