#include "platform/sysop_terminal.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <langinfo.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <type_traits>

#define NCURSES_WIDECHAR 1
#include <curses.h>

#include "platform/clock.h"
#include "platform/curses_terminal.h"
#include "platform/fault_restore.h"
#include "platform/frame_timer.h"
#include "platform/key_map.h"
#include "platform/stream_device.h"
#include "text/cp437.h"

namespace platform {

namespace {

class Headless : public SysopTerminal {
 public:
  void Present(const VideoBuffer&) override {}
  std::string LocalKey() override { return ""; }
  int KeyFd() const override { return -1; }
  void Bell() override {}
  int RunShell() override { return -1; }
  bool Attached() const override { return false; }
  bool KeysMayWait() const override { return false; }
};

// The curses library is loaded when a sysop's screen first opens: a headless node (most of
// them) never maps or relocates it, nor keeps its private pages.
struct CursesLibrary {
  decltype(&::set_term) set_term;
  decltype(&::endwin) endwin;
  decltype(&::raw) raw;
  decltype(&::noecho) noecho;
  decltype(&::nonl) nonl;
  decltype(&::keypad) keypad;
  decltype(&::nodelay) nodelay;
  decltype(&::set_escdelay) set_escdelay;
  decltype(&::scrollok) scrollok;
  decltype(&::leaveok) leaveok;
  decltype(&::clearok) clearok;
  decltype(&::curs_set) curs_set;
  decltype(&::delscreen) delscreen;
  decltype(&::newterm) newterm;
  decltype(&::wget_wch) wget_wch;
  decltype(&::unget_wch) unget_wch;
  decltype(&::ungetch) ungetch;
  decltype(&::wtimeout) wtimeout;
  decltype(&::beep) beep;
  decltype(&::has_colors) has_colors;
  decltype(&::start_color) start_color;
  decltype(&::init_pair) init_pair;
  decltype(&::setcchar) setcchar;
  decltype(&::wmove) wmove;
  decltype(&::wadd_wch) wadd_wch;
  decltype(&::wrefresh) wrefresh;
  decltype(&::werase) werase;
  decltype(&::tigetstr) tigetstr;
  decltype(&::def_prog_mode) def_prog_mode;
  decltype(&::reset_prog_mode) reset_prog_mode;
  WINDOW** stdscr;
  WINDOW** curscr;
  int* colors;
  int* colorPairs;
};

CursesLibrary C{};

// True once every name is found; the library stays loaded for the rest of the program.
bool LoadCurses() {
  static const bool loaded = [] {
    void* lib = dlopen(SPLASH_CURSES_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (lib == nullptr) return false;
    bool all = true;
    auto find = [&](auto& slot, const char* name) {
      void* at = dlsym(lib, name);
      all = all && at != nullptr;
      slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(at);
    };
    find(C.set_term, "set_term");
    find(C.endwin, "endwin");
    find(C.raw, "raw");
    find(C.noecho, "noecho");
    find(C.nonl, "nonl");
    find(C.keypad, "keypad");
    find(C.nodelay, "nodelay");
    find(C.set_escdelay, "set_escdelay");
    find(C.scrollok, "scrollok");
    find(C.leaveok, "leaveok");
    find(C.clearok, "clearok");
    find(C.curs_set, "curs_set");
    find(C.delscreen, "delscreen");
    find(C.newterm, "newterm");
    find(C.wget_wch, "wget_wch");
    find(C.unget_wch, "unget_wch");
    find(C.ungetch, "ungetch");
    find(C.wtimeout, "wtimeout");
    find(C.beep, "beep");
    find(C.has_colors, "has_colors");
    find(C.start_color, "start_color");
    find(C.init_pair, "init_pair");
    find(C.setcchar, "setcchar");
    find(C.wmove, "wmove");
    find(C.wadd_wch, "wadd_wch");
    find(C.wrefresh, "wrefresh");
    find(C.werase, "werase");
    find(C.tigetstr, "tigetstr");
    find(C.def_prog_mode, "def_prog_mode");
    find(C.reset_prog_mode, "reset_prog_mode");
    find(C.stdscr, "stdscr");
    find(C.curscr, "curscr");
    find(C.colors, "COLORS");
    find(C.colorPairs, "COLOR_PAIRS");
    return all;
  }();
  return loaded;
}

WINDOW* Scr() { return *C.stdscr; }

// PC colour number (black, blue, green, cyan, red, magenta, brown, light grey) to curses.
constexpr short kCursesColour[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                    COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

// The one screen that is up, so an exit() that skips destructors still gives the terminal back.
SCREEN* gLiveScreen = nullptr;

void EndScreenAtExit() {
  if (gLiveScreen != nullptr) {
    C.set_term(gLiveScreen);
    C.endwin();
    gLiveScreen = nullptr;
  }
}

class CursesTerminal : public SysopTerminal {
 public:
  // shell: the program F5 runs, "" when the sysop's shell is off.
  // found: the terminal's modes before curses took it.
  CursesTerminal(int fd, FILE* file, SCREEN* screen, std::string shell, const struct termios* found)
      : fd_(fd), file_(file), screen_(screen), shell_(std::move(shell)) {
    static bool atExitSet = false;
    if (!atExitSet) {
      std::atexit(EndScreenAtExit);
      atExitSet = true;
    }
    gLiveScreen = screen_;
    C.set_term(screen_);
    C.raw();
    C.noecho();
    C.nonl();
    C.keypad(Scr(), TRUE);
    C.nodelay(Scr(), TRUE);
    C.set_escdelay(25);
    C.scrollok(Scr(), FALSE);
    C.leaveok(Scr(), FALSE);
    SetUpColours();
    fault_.Keep(fd_, found, false, LeaveFullScreenBytes());
  }

  ~CursesTerminal() override {
    fault_.Forget();
    C.set_term(screen_);
    C.curs_set(1);
    C.endwin();
    if (gLiveScreen == screen_) gLiveScreen = nullptr;
    C.delscreen(screen_);
    std::fclose(file_);  // closes fd_ too
  }

  // At most one frame per kFrameMs: changes in between are gathered and drawn together,
  // by a later Present or by the wait (WaitFds) once the frame is due, never left undrawn.
  void Present(const VideoBuffer& screen) override {
    if (presentedOnce_ && screen.generation == shownGeneration_ && !repaint_ && !pending_) return;
    cursorRow_ = screen.cursorRow;
    cursorCol_ = screen.cursorCol;
    cursorVisible_ = screen.cursorVisible;
    last_ = screen.Screen();
    shownGeneration_ = screen.generation;
    pending_ = true;
    if (!presentedOnce_ || NowMs() - drawnAtMs_ >= kFrameMs) DrawPending();
  }

  std::string LocalKey() override {
    // Nothing typed since the last wait looked: no system call. Curses reads a key's bytes
    // one at a time, so once it answers ERR it holds nothing either.
    if (keyReady_ != kReadyUnknown && !MayRead(keyReady_)) return "";
    C.set_term(screen_);
    // Bounded: a burst of keys the door ignores cannot keep the caller waiting.
    for (int i = 0; i < 64; ++i) {
      wint_t ch = 0;
      int r = C.wget_wch(Scr(), &ch);
      if (r == ERR) {
        if (keyReady_ != kReadyUnknown) keyReady_ = 0;
        return "";
      }
      if (r == KEY_CODE_YES && ch == KEY_RESIZE) {
        Repaint();
        continue;
      }
      if (r == OK && ch == 27) return AfterEscape();
      std::string key = MapCursesKey(static_cast<uint32_t>(ch), r == KEY_CODE_YES);
      if (!key.empty()) return key;
    }
    return "";
  }

  bool KeysMayWait() const override { return keyReady_ == kReadyUnknown || MayRead(keyReady_); }

  int KeyFd() const override { return fd_; }

  void WaitFds(std::vector<WaitFd>& fds) override {
    // (A millisecond early counts: the timer below fires on the dot, the clock reads truncated.)
    if (pending_ && NowMs() - drawnAtMs_ >= kFrameMs - 1) DrawPending();
    fds.push_back({fd_, true, false, &keyReady_});
    // A frame still to come wakes the wait when it is due.
    if (pending_ && timer_.Arm(drawnAtMs_ + kFrameMs - NowMs()))
      fds.push_back({timer_.Fd(), true, false, nullptr});
  }

  void Bell() override {
    C.set_term(screen_);
    C.beep();
  }

  int RunShell() override;

  bool Attached() const override { return true; }

 private:
  void SetUpColours() {
    if (!C.has_colors() || C.start_color() == ERR) return;
    if (*C.colors >= 16 && *C.colorPairs >= 129) {
      // Sixteen foregrounds on eight backgrounds, bright ones as the terminal's bright colours.
      for (int bg = 0; bg < 8; ++bg) {
        for (int fg = 0; fg < 16; ++fg) {
          short c = static_cast<short>(kCursesColour[fg & 7] + (fg & 8));
          C.init_pair(static_cast<short>(1 + bg * 16 + fg), c, kCursesColour[bg]);
        }
      }
      pairs_ = 16;
    } else if (*C.colorPairs >= 65) {
      for (int bg = 0; bg < 8; ++bg) {
        for (int fg = 0; fg < 8; ++fg) {
          C.init_pair(static_cast<short>(1 + bg * 8 + fg), kCursesColour[fg], kCursesColour[bg]);
        }
      }
      pairs_ = 8;
    }
  }

  void CellLook(uint8_t attr, attr_t& a, short& pair) const {
    int fg = attr & 0x0F, bg = (attr >> 4) & 0x07;
    a = A_NORMAL;
    pair = 0;
    if (pairs_ == 16) {
      pair = static_cast<short>(1 + bg * 16 + fg);
    } else if (pairs_ == 8) {
      pair = static_cast<short>(1 + bg * 8 + (fg & 7));
      if (fg & 8) a |= A_BOLD;
    } else {
      if (fg & 8) a |= A_BOLD;
      if (bg != 0) a |= A_REVERSE;
    }
    if (attr & 0x80) a |= A_BLINK;
  }

  void Draw(const std::array<Cell, kScreenRows * kScreenCols>& cells) {
    int rows = 0, cols = 0;
    getmaxyx(Scr(), rows, cols);
    if (rows > kScreenRows) rows = kScreenRows;
    if (cols > kScreenCols) cols = kScreenCols;
    C.curs_set(0);
    bool all = repaint_;
    for (int r = 0; r < rows; ++r) {
      for (int c = 0; c < cols; ++c) {
        size_t i = static_cast<size_t>(r * kScreenCols + c);
        if (!all && cells[i] == shown_[i]) continue;
        attr_t a;
        short pair;
        CellLook(cells[i].attr, a, pair);
        wchar_t glyph[2] = {static_cast<wchar_t>(text::Cp437ToUnicode(cells[i].ch)), 0};
        cchar_t cc;
        C.setcchar(&cc, glyph, a, pair, nullptr);
        // The last cell of the screen reports ERR (no room to move on) but is drawn.
        if (C.wmove(Scr(), r, c) != ERR) C.wadd_wch(Scr(), &cc);
      }
    }
    // Cells a too small terminal cannot show come back with the full repaint after a resize.
    shown_ = cells;
    int row = cursorRow_ - 1, col = cursorCol_ - 1;
    if (row < 0) row = 0;
    if (col < 0) col = 0;
    if (row >= rows) row = rows > 0 ? rows - 1 : 0;
    if (col >= cols) col = cols > 0 ? cols - 1 : 0;
    C.wmove(Scr(), row, col);
    if (all) C.clearok(*C.curscr, TRUE);
    C.wrefresh(Scr());
    C.curs_set(cursorVisible_ ? 1 : 0);
    repaint_ = false;
  }

  // The machine's clock: the frame timer is a real timer.
  static int64_t NowMs() { return TheSystemClock().MonotonicMs(); }

  void DrawPending() {
    C.set_term(screen_);
    Draw(last_);
    presentedOnce_ = true;
    pending_ = false;
    drawnAtMs_ = NowMs();
    timer_.Clear();
  }

  // Everything again from the cells last presented (after a resize or the shell).
  void Repaint() {
    repaint_ = true;
    if (!presentedOnce_) return;
    C.werase(Scr());
    DrawPending();
  }

  std::string AfterEscape() {
    // Alt+letter comes as ESC and the letter; wait the escape delay for the letter.
    C.wtimeout(Scr(), 25);
    wint_t next = 0;
    int r = C.wget_wch(Scr(), &next);
    C.nodelay(Scr(), TRUE);
    if (r == OK) {
      std::string alt = MapAltKey(static_cast<uint32_t>(next));
      if (!alt.empty()) return alt;
      C.unget_wch(static_cast<wchar_t>(next));
    } else if (r == KEY_CODE_YES) {
      C.ungetch(static_cast<int>(next));
    }
    return "\x1b";
  }

  int fd_;
  FILE* file_;
  SCREEN* screen_;
  short keyReady_ = kReadyUnknown;  // what the last wait learnt of the key descriptor
  // The screen is drawn at most this often while the door is busy: a terminal cannot show
  // more, and drawing every change would make the sysop's terminal pace the caller.
  static constexpr int64_t kFrameMs = 40;
  bool pending_ = false;  // last_ holds changes not drawn yet
  int64_t drawnAtMs_ = 0;
  FrameTimer timer_;  // wakes a wait when a gathered frame is due
  // Attributes off, the cursor shown, the full-screen mode left: what endwin would send.
  static std::string LeaveFullScreenBytes() {
    std::string bytes;
    for (const char* cap : {"sgr0", "cnorm", "rmcup"}) {
      const char* s = C.tigetstr(cap);
      if (s != nullptr && s != reinterpret_cast<const char*>(-1)) bytes += s;
    }
    return bytes;
  }

  std::string shell_;
  FaultRestore fault_;  // a crash gives the terminal back too
  int pairs_ = 0;
  std::array<Cell, kScreenRows * kScreenCols> shown_{};  // what the terminal shows
  std::array<Cell, kScreenRows * kScreenCols> last_{};   // what the door last presented
  uint64_t shownGeneration_ = 0;
  bool presentedOnce_ = false;
  bool repaint_ = true;
  int cursorRow_ = 1, cursorCol_ = 1;
  bool cursorVisible_ = true;
};

std::string ShellPath(const Settings& settings) {
  if (!settings.shell.empty()) return settings.shell;
  if (const struct passwd* pw = getpwuid(getuid()); pw != nullptr && pw->pw_shell && *pw->pw_shell) {
    return pw->pw_shell;
  }
  return "/bin/sh";
}

// Hands the terminal to a process group; SIGTTOU would stop a background caller of tcsetpgrp.
void GiveTerminal(int fd, pid_t group) {
  struct sigaction ign {
  }, old{};
  ign.sa_handler = SIG_IGN;
  sigemptyset(&ign.sa_mask);
  sigaction(SIGTTOU, &ign, &old);
  tcsetpgrp(fd, group);
  sigaction(SIGTTOU, &old, nullptr);
}

[[noreturn]] void ExecShell(int fd, bool ownGroup, const std::string& shell) {
  if (ownGroup) {
    setpgid(0, 0);
    GiveTerminal(fd, getpid());
  }
  for (int sig : {SIGINT, SIGQUIT, SIGTSTP, SIGTTIN, SIGTTOU, SIGPIPE, SIGHUP, SIGTERM, SIGCHLD}) {
    signal(sig, SIG_DFL);
  }
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  for (int i = 0; i < 3; ++i) dup2(fd, i);
  std::string name = shell.substr(shell.rfind('/') + 1);
  char* argv[] = {name.data(), nullptr};
  execv(shell.c_str(), argv);
  char sh[] = "sh";
  char* shArgv[] = {sh, nullptr};
  execv("/bin/sh", shArgv);
  _exit(127);
}

int CursesTerminal::RunShell() {
  if (shell_.empty()) return -1;
  C.set_term(screen_);
  C.def_prog_mode();
  C.endwin();
  const std::string& shell = shell_;
  // With the terminal's foreground group ours, the shell gets a group of its own, so Ctrl-C
  // and Ctrl-Z typed there never reach the door.
  bool ownGroup = tcgetpgrp(fd_) == getpgrp();
  struct sigaction ign {
  }, oldInt{}, oldQuit{};
  ign.sa_handler = SIG_IGN;
  sigemptyset(&ign.sa_mask);
  sigaction(SIGINT, &ign, &oldInt);
  sigaction(SIGQUIT, &ign, &oldQuit);
  int status = -1;
  pid_t pid = fork();
  if (pid == 0) ExecShell(fd_, ownGroup, shell);
  if (pid > 0) {
    if (ownGroup) {
      setpgid(pid, pid);
      GiveTerminal(fd_, pid);
    }
    for (;;) {
      int st = 0;
      pid_t r = waitpid(pid, &st, WUNTRACED);
      if (r < 0 && errno == EINTR) continue;
      if (r < 0) break;
      if (WIFSTOPPED(st)) {
        // A stopped shell would leave the door waiting for ever: let it run on.
        if (ownGroup) GiveTerminal(fd_, pid);
        kill(pid, SIGCONT);
        continue;
      }
      status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
      break;
    }
    if (ownGroup) GiveTerminal(fd_, getpgrp());
  }
  sigaction(SIGINT, &oldInt, nullptr);
  sigaction(SIGQUIT, &oldQuit, nullptr);
  C.reset_prog_mode();
  tcflush(fd_, TCIFLUSH);  // keys typed for the shell are not the door's
  keyReady_ = kReadyUnknown;
  Repaint();
  return status;
}

void EnsureUtf8Locale() {
  const char* now = std::setlocale(LC_CTYPE, nullptr);
  if (now == nullptr || std::strcmp(now, "C") == 0 || std::strcmp(now, "POSIX") == 0) {
    std::setlocale(LC_CTYPE, "");
  }
  if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0) std::setlocale(LC_CTYPE, "C.UTF-8");
}

bool SameDevice(const struct stat& tty, const char* path) {
  struct stat st {};
  return path != nullptr && *path != '\0' && stat(path, &st) == 0 && S_ISCHR(st.st_mode) &&
         st.st_rdev == tty.st_rdev;
}

}  // namespace

std::unique_ptr<SysopTerminal> HeadlessTerminal() { return std::make_unique<Headless>(); }

namespace {

class OnceLineKnown : public SysopTerminal {
 public:
  explicit OnceLineKnown(const Settings& settings) : settings_(settings) {}
  void Present(const VideoBuffer& screen) override { inner_->Present(screen); }
  std::string LocalKey() override { return inner_->LocalKey(); }
  int KeyFd() const override { return inner_->KeyFd(); }
  void Bell() override { inner_->Bell(); }
  int RunShell() override { return inner_->RunShell(); }
  bool Attached() const override { return inner_->Attached(); }
  bool Watched() const override { return inner_->Watched(); }
  void WaitFds(std::vector<WaitFd>& fds) override { inner_->WaitFds(fds); }
  bool KeysQueued() const override { return inner_->KeysQueued(); }
  bool KeysMayWait() const override { return inner_->KeysMayWait(); }
  void CallerLineKnown(int callerFd, bool sysopsTerminal) override {
    if (decided_) return;
    decided_ = true;
    if (sysopsTerminal) inner_ = OpenSysopTerminal(settings_, callerFd);
  }

 private:
  const Settings& settings_;
  std::unique_ptr<SysopTerminal> inner_ = HeadlessTerminal();
  bool decided_ = false;
};

}  // namespace

std::unique_ptr<SysopTerminal> SysopTerminalOnceLineKnown(const Settings& settings) {
  return std::make_unique<OnceLineKnown>(settings);
}

std::unique_ptr<SysopTerminal> OpenCursesTerminal(int fd, const char* termName, const Settings& settings) {
  if (fd < 0) return HeadlessTerminal();
  if (termName == nullptr || *termName == '\0' || !isatty(fd)) {
    ::close(fd);
    return HeadlessTerminal();
  }
  if (!LoadCurses()) {
    ::close(fd);
    return HeadlessTerminal();
  }
  EnsureUtf8Locale();
  FILE* file = fdopen(fd, "r+");
  if (file == nullptr) {
    ::close(fd);
    return HeadlessTerminal();
  }
  struct termios found {};
  bool haveFound = tcgetattr(fd, &found) == 0;
  SCREEN* screen = C.newterm(termName, file, file);
  if (screen == nullptr) {
    std::fclose(file);
    return HeadlessTerminal();
  }
  return std::make_unique<CursesTerminal>(fd, file, screen, settings.shellOn ? ShellPath(settings) : "",
                                          haveFound ? &found : nullptr);
}

std::unique_ptr<SysopTerminal> OpenSysopTerminal(const Settings& settings, int callerFd) {
  if (settings.headless || settings.term.empty()) return HeadlessTerminal();
  int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return HeadlessTerminal();
  struct stat tty {};
  if (!isatty(fd) || fstat(fd, &tty) != 0 || !TerminalDevice(fd, tty.st_rdev) ||
      IsCallersLine(tty, callerFd, settings)) {
    ::close(fd);
    return HeadlessTerminal();
  }
  return OpenCursesTerminal(fd, settings.term.c_str(), settings);
}

bool IsCallersLine(const struct stat& tty, int callerFd, const Settings& settings) {
  if (callerFd >= 0) {
    auto same = [&tty](int fd) {
      struct stat st {};
      return fstat(fd, &st) == 0 && S_ISCHR(st.st_mode) && st.st_rdev == tty.st_rdev;
    };
    // A caller on standard input is written to on standard output: either may be the terminal.
    return same(callerFd) || (callerFd == STDIN_FILENO && same(STDOUT_FILENO));
  }
  // Opened before the port: the lines the sysop named for the door are the caller's.
  for (int port = 1; port <= 8; ++port) {
    auto line = settings.lines.find(port);
    if (line == settings.lines.end()) continue;
    const std::string& named = line->second;
    // "-" and "fd:<n>" name descriptors: the caller's line is the terminal behind them.
    if (IsStreamLineName(named)) {
      int fd = StreamLineFd(named);
      if (fd >= 0 && IsCallersLine(tty, fd, settings)) return true;
      continue;
    }
    if (SameDevice(tty, named.c_str())) return true;
  }
  return false;
}

}  // namespace platform
