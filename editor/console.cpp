#include "editor/console.h"

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include "text/utf8.h"

namespace editor {

namespace {

// The terminal settings to put back if a signal ends the program during a one-key read.
int g_keyFd = -1;
termios g_saved;

void RestoreAndRedeliver(int sig) {
  if (g_keyFd >= 0) ::tcsetattr(g_keyFd, TCSANOW, &g_saved);
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}

// Non-canonical, no echo, for the lifetime of the object; restored on every way out.
class KeyMode {
 public:
  explicit KeyMode(int fd) {
    if (::tcgetattr(fd, &g_saved) != 0) return;
    termios raw = g_saved;
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    g_keyFd = fd;
    struct sigaction sa {};
    sa.sa_handler = RestoreAndRedeliver;
    sigemptyset(&sa.sa_mask);
    for (size_t i = 0; i < kSignals; ++i) {
      ::sigaction(kSignalList[i], &sa, &old_[i]);
      // A signal the parent told us to ignore stays ignored.
      if (old_[i].sa_handler == SIG_IGN) ::sigaction(kSignalList[i], &old_[i], nullptr);
    }
    if (::tcsetattr(fd, TCSANOW, &raw) == 0) active_ = true;
  }
  ~KeyMode() {
    if (g_keyFd < 0) return;
    if (active_) ::tcsetattr(g_keyFd, TCSANOW, &g_saved);
    for (size_t i = 0; i < kSignals; ++i) ::sigaction(kSignalList[i], &old_[i], nullptr);
    g_keyFd = -1;
  }
  KeyMode(const KeyMode&) = delete;
  KeyMode& operator=(const KeyMode&) = delete;

 private:
  static constexpr int kSignalList[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
  static constexpr size_t kSignals = sizeof kSignalList / sizeof kSignalList[0];
  struct sigaction old_[kSignals] {};
  bool active_ = false;
};

}  // namespace

void Console::ClearScreen() {
  if (outTerminal_) Print("\x1b[2J\x1b[H");
}

void Console::Print(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), out_);
  std::fflush(out_);
}

bool Console::ReadLine(std::string& line) {
  line.clear();
  int c;
  bool any = false;
  while ((c = std::getc(in_)) != EOF) {
    any = true;
    if (c == '\n') break;
    line += static_cast<char>(c);
  }
  if (!any) return false;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  line = text::Utf8ToCp437(line, text::Unknown::kQuestionMark);
  return true;
}

bool Console::ReadKey(char& key) {
  int fd = ::fileno(in_);
  if (fd >= 0 && ::isatty(fd)) {
    KeyMode mode(fd);
    int c = std::getc(in_);
    if (c == EOF || c == 4) return false;
    key = static_cast<char>(c);
    return true;
  }
  int c = std::getc(in_);
  if (c == EOF) return false;
  key = static_cast<char>(c);
  while (c != '\n' && c != EOF) c = std::getc(in_);
  return true;
}

}  // namespace editor
