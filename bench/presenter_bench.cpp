// The sysop screen on a real pseudo-terminal: a Present that changes one cell (the usual
// case: an echoed key) against one that changes every cell (a cleared or scrolled screen),
// with the terminal's output drained on its own thread.
#include <benchmark/benchmark.h>
#include <pty.h>
#include <unistd.h>

#include <memory>

#include "bench/drain_thread.h"
#include "platform/curses_terminal.h"

namespace {

struct Screen {
  Screen() {
    struct winsize ws {
      25, 80, 0, 0
    };
    if (openpty(&master, &slave, nullptr, nullptr, &ws) != 0) return;
    drain = std::make_unique<DrainThread>(master);
    term = platform::OpenCursesTerminal(dup(slave), "xterm-256color");
  }
  ~Screen() {
    term.reset();
    drain.reset();
    close(master);
    close(slave);
  }
  int master = -1, slave = -1;
  std::unique_ptr<DrainThread> drain;
  std::unique_ptr<platform::SysopTerminal> term;
};

void BM_PresentOneCell(benchmark::State& state) {
  Screen s;
  platform::VideoBuffer v;
  for (auto _ : state) {
    v.At(12, 40).ch = v.At(12, 40).ch == 'a' ? 'b' : 'a';
    ++v.generation;
    s.term->Present(v);
  }
  state.counters["bytes_per_present"] =
      benchmark::Counter(static_cast<double>(s.drain->Bytes()) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_PresentOneCell);

void BM_PresentWholeScreen(benchmark::State& state) {
  Screen s;
  platform::VideoBuffer v;
  uint8_t n = 0;
  for (auto _ : state) {
    ++n;
    v.Fill({static_cast<uint8_t>(0xB0 + (n & 3)), static_cast<uint8_t>(n & 0x7F)});
    ++v.generation;
    s.term->Present(v);
  }
}
BENCHMARK(BM_PresentWholeScreen);

}  // namespace

BENCHMARK_MAIN();
