// Screens the sysop can replace: plain or ANSI files, with More prompts and pauses.
#pragma once

#include <string>

#include "frame/screen.h"

namespace frame {
struct Door;
}

namespace input {

void DisplayFile(frame::Door& d, std::string& name, int variant, int morePrompts, int pauseAtEnd);
void DisplayFile(frame::Door& d, const char* name, int variant, int morePrompts, int pauseAtEnd);
// The answer: "Y" (also for any other key), "N" or "C".
std::string MorePrompt(frame::Door& d);
void PressAnyKey(frame::Door& d);
// The two prompts, as the hook markup's @MORE@ and @WAIT@ hand back to.
frame::Pauses PromptPauses(frame::Door& d);

}  // namespace input
