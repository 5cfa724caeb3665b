// Throughput of the local window layer on ANSI art: colour changes, cursor moves, text, wraps.
#include <benchmark/benchmark.h>

#include <string>

#include "console/windows.h"

namespace {

std::string AnsiArt(size_t bytes) {
  static const char* const kPieces[] = {
      "\x1b[1;33;44m", "Splash! ", "\x1b[0m", "the tank waits ", "\x1b[5;10H", "\x1b[K", "\x1b[31m",
      "###########",   "\r\n",     "\x1b[s",  "\x1b[2C",         "\x1b[u",     "\t",
  };
  std::string s;
  s.reserve(bytes + 64);
  for (size_t i = 0; s.size() < bytes; ++i) s += kPieces[i % (sizeof kPieces / sizeof *kPieces)];
  s.resize(bytes);
  return s;
}

void BM_WinPrintAnsiMiB(benchmark::State& state) {
  const std::string art = AnsiArt(1 << 20);
  platform::VideoBuffer video;
  console::Windows w{video};
  benchmark::DoNotOptimize(console::WinDefine(w, 1, 0, 1, 1, 23, 80));
  benchmark::DoNotOptimize(console::WinAnsiOn(w, 1));
  for (auto _ : state) {
    benchmark::DoNotOptimize(console::WinPrint(w, 1, art));
    benchmark::DoNotOptimize(video.store.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(art.size()));
}
BENCHMARK(BM_WinPrintAnsiMiB)->Unit(benchmark::kMillisecond);

// Text printed again and again into the door's main window (rows 1 to 23, ANSI on).
void PrintIntoTheMainWindow(benchmark::State& state, const std::string& text) {
  platform::VideoBuffer video;
  console::Windows w{video};
  benchmark::DoNotOptimize(console::WinDefine(w, 1, 0, 1, 1, 23, 80));
  benchmark::DoNotOptimize(console::WinAnsiOn(w, 1));
  for (auto _ : state) benchmark::DoNotOptimize(console::WinPrint(w, 1, text));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

// Plain text that scrolls the window on every line: the scroll copies dominate.
void BM_WinPrintScrollingText(benchmark::State& state) {
  std::string text;
  while (text.size() < (1 << 20)) text += "A line of plain text that the caller reads, scrolling up.\r\n";
  PrintIntoTheMainWindow(state, text);
}
BENCHMARK(BM_WinPrintScrollingText)->Unit(benchmark::kMillisecond);

// The door bench's title: a MiB of lines of seven colour changes, each before nine block characters.
std::string ColouredTitle() {
  std::string line;
  for (int i = 0; i < 7; ++i)
    line += "\x1b[1;3" + std::to_string(i % 8) + "m" + std::string(9, "\xdb\xb2\xb1\xb0"[i % 4]);
  line += "\x1b[0m\r\n";
  std::string text;
  while (text.size() < (1 << 20)) text += line;
  return text;
}

void BM_WinPrintColouredLines(benchmark::State& state) { PrintIntoTheMainWindow(state, ColouredTitle()); }
BENCHMARK(BM_WinPrintColouredLines)->Unit(benchmark::kMillisecond);

// The same title while nobody watches: printed in the pieces a display sends (16 KiB), carried
// out at its end; the argument is how much text may wait.
void BM_WinDeferredColouredLines(benchmark::State& state) {
  const std::string text = ColouredTitle();
  platform::VideoBuffer video;
  console::Windows w{video};
  benchmark::DoNotOptimize(console::WinDefine(w, 1, 0, 1, 1, 23, 80));
  benchmark::DoNotOptimize(console::WinAnsiOn(w, 1));
  console::WinDeferPrints(w, 1);
  w.deferred.compactAt = static_cast<size_t>(state.range(0));
  for (auto _ : state) {
    for (size_t at = 0; at < text.size(); at += 16384)
      benchmark::DoNotOptimize(console::WinPrint(w, 1, std::string_view(text).substr(at, 16384)));
    console::WinSettle(w);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_WinDeferredColouredLines)
    ->Arg(16 << 10)
    ->Arg(32 << 10)
    ->Arg(64 << 10)
    ->Arg(128 << 10)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
