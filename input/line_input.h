// The one way the door reads typed answers, from the caller's line and the local keyboard.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace frame { struct Door; }

namespace input {

// maxLength: N at most N characters, 0 any number, -1 a single key. Answer in InputText.
void GetInput(frame::Door& d, std::string_view prompt, int maxLength, int promptColour);
// The checks every waiting loop runs on each pass (line input, the highlight-bar menu):
// minutes left and the warnings, the inactivity deadline, the status-line clock.
struct WaitChecks {
  int64_t deadlineMs = 0;  // inactivity deadline on the monotonic clock
  std::string lastClock;   // HH:MM last drawn
  int lastMinutes = 0;
};
// Deadline = now + InactivitySeconds; clock and minutes forgotten.
void StartWaitChecks(frame::Door& d, WaitChecks& w);
// Ends the door on time up or inactivity ("Sorry, but your keyboard time has expired!").
void RunWaitChecks(frame::Door& d, WaitChecks& w);
// An accepted key restarts the inactivity period.
void RestartInactivity(frame::Door& d, WaitChecks& w);

// Removes the last character and backspaces it away on both sides; nothing when empty.
void EraseLastChar(frame::Door& d, std::string& text);

}  // namespace input
