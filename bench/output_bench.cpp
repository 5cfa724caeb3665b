// Cost of printing one marked-up 80-column line: into the local window only, and to a
// caller on an in-memory line as well.
#include <benchmark/benchmark.h>

#include <stdexcept>
#include <string>

#include "output/colour_codes.h"
#include "output/output_primitives.h"
#include "tests/support/fakes.h"

namespace {

// 80 visible columns with six colour changes and two macros.
const std::string kLine =
    "@X0EWelcome @X0C@USER@@X07, to the @X0Bdunk tank@X07 of @BOARDNAME@ @X0A-- "
    "throw five balls and soak your sysop! --@X07";

// A caller at 115200 bit/s on an in-memory line; null (and the benchmark skipped) without one.
std::shared_ptr<testing_support::FakeLine> Connect(benchmark::State& state, testing_support::TestDoor& t) {
  try {
    return t.ConnectCaller(115200);
  } catch (const std::runtime_error& e) {
    state.SkipWithError(e.what());
    return nullptr;
  }
}

void BM_ColourPrintLocal(benchmark::State& state) {
  testing_support::TestDoor t;
  t.door.st.GraphicsMode = 1;
  for (auto _ : state) {
    output::ColourPrint(t.door.screen, kLine);
    output::NewLines(t.door.screen, 1);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kLine.size()));
}
BENCHMARK(BM_ColourPrintLocal);

void BM_ColourPrintToCaller(benchmark::State& state) {
  testing_support::TestDoor t;
  std::shared_ptr<testing_support::FakeLine> line = Connect(state, t);
  if (!line) return;
  t.door.st.GraphicsMode = 1;
  for (auto _ : state) {
    output::ColourPrint(t.door.screen, kLine);
    output::NewLines(t.door.screen, 1);
    line->sent.clear();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kLine.size()));
}
BENCHMARK(BM_ColourPrintToCaller);

// The same visible text sent one character per call, each waiting for the line: what
// printing cost before plain runs were batched.
void BM_PerCharacterToCaller(benchmark::State& state) {
  testing_support::TestDoor t;
  std::shared_ptr<testing_support::FakeLine> line = Connect(state, t);
  if (!line) return;
  const std::string visible = output::VisibleText(t.door.screen, kLine);
  for (auto _ : state) {
    for (char c : visible) {
      std::string_view one(&c, 1);
      output::SendRemote(t.door.link, one);
      output::LocalPrint(t.door.screen, one, 0);
    }
    output::NewLines(t.door.screen, 1);
    line->sent.clear();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kLine.size()));
}
BENCHMARK(BM_PerCharacterToCaller);

}  // namespace

BENCHMARK_MAIN();
