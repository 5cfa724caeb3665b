// Screens the sysop can replace: plain or ANSI files, with More prompts and pauses.
#pragma once

#include <string>

namespace door { struct Door; }

namespace output {

void DisplayFile(door::Door& d, std::string& name, int variant, int morePrompts, int pauseAtEnd);
void DisplayFile(door::Door& d, const char* name, int variant, int morePrompts, int pauseAtEnd);
void MorePrompt(door::Door& d);
void PressAnyKey(door::Door& d);

}  // namespace output
