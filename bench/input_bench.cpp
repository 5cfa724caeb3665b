// Cost of taking a typed answer: each key read, checked, appended and echoed to both sides.
#include <benchmark/benchmark.h>

#include <string>

#include "input/line_input.h"
#include "tests/support/fakes.h"

namespace {

void BM_GetInputCallerAnswer(benchmark::State& state) {
  testing_support::TestDoor t;
  t.door.st.GraphicsMode = 1;
  auto line = t.ConnectCaller(115200);
  const std::string answer(static_cast<size_t>(state.range(0)), 'k');
  for (auto _ : state) {
    line->incoming.push_back({0, answer + "\r"});
    std::string got = input::GetInput(t.door.keys, "Your answer: ", 0, 14);
    benchmark::DoNotOptimize(got);
    line->sent.clear();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * (state.range(0) + 1));
}
BENCHMARK(BM_GetInputCallerAnswer)->Arg(1)->Arg(60);

}  // namespace

BENCHMARK_MAIN();
