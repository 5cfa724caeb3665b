// SPLEDIT: the sysop's editor for the dunk expressions in SYSOP.DNK of the current folder.
#include <unistd.h>

#include <cstdio>

#include "editor/spledit.h"

int main() { return editor::RunSpledit(stdin, stdout, isatty(STDOUT_FILENO) != 0); }
