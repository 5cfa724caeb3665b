#include <unistd.h>

#include <cstdio>

#include "editor/spledit.h"

int main() { return editor::RunSpledit(stdin, stdout, isatty(STDOUT_FILENO) != 0); }
