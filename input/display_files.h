// Screens the sysop can replace: plain or ANSI files, with More prompts and pauses.
#pragma once

#include <string>

#include "frame/screen.h"

namespace frame {
struct Keys;
}

namespace input {

void DisplayFile(frame::Keys& in, std::string& name, int variant, int morePrompts, int pauseAtEnd);
void DisplayFile(frame::Keys& in, const char* name, int variant, int morePrompts, int pauseAtEnd);
// The answer: "Y" (also for any other key), "N" or "C".
std::string MorePrompt(frame::Keys& in);
void PressAnyKey(frame::Keys& in);
// The two prompts, as the hook markup's @MORE@ and @WAIT@ hand back to.
frame::Pauses PromptPauses(frame::Keys& in);

}  // namespace input
