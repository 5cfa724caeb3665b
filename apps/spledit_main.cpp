// SPLEDIT: the sysop's editor for the dunk expressions in SYSOP.DNK of the current folder.
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "editor/spledit.h"

namespace {

constexpr const char kHelp[] =
    "Usage: spledit\n"
    "SPLEDIT, the Splashtank expression editor: adds dunk expressions to SYSOP.DNK in the\n"
    "working folder and lists them. Menu: 1 adds (the expression, then its number; Y adds\n"
    "another), 2 lists, 3 quits. An answer holding a comma goes between double quotes.\n"
    "A script may come through a pipe: the screen is then not cleared, and a Y/N answer is\n"
    "the first character of the next line.\n"
    "  --help     this text\n"
    "  --version  the version\n"
    "See spledit(6).\n";

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
    std::fputs(kHelp, stdout);
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::puts("spledit (Splashtank) " SPLASH_VERSION);
    return 0;
  }
  if (argc > 1) {
    std::fprintf(stderr, "spledit: no arguments expected (spledit --help tells more)\n");
    return 1;
  }
  return editor::RunSpledit(stdin, stdout, isatty(STDOUT_FILENO) != 0);
}
