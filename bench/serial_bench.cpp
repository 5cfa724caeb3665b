// Throughput of the driver's transmit path on a real pseudo-terminal pair: ComSend of one
// block, then waiting (in poll, as the door does) until the ring is empty, with a caller
// draining the far end on its own thread.
#include <benchmark/benchmark.h>
#include <poll.h>
#include <pty.h>
#include <stdlib.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/drain_thread.h"
#include "serial/serial_driver.h"
#include "tests/support/settings.h"

namespace {

constexpr int kPort = 3;

struct PtyPair {
  PtyPair() {
    char name[256] = {};
    if (openpty(&master, &slave, name, nullptr, nullptr) != 0) return;
    this->name = name;
    drain = std::make_unique<DrainThread>(master);
  }
  ~PtyPair() {
    drain.reset();
    close(master);
    close(slave);
  }
  int master = -1, slave = -1;
  std::string name;
  std::unique_ptr<DrainThread> drain;
};

void WaitSentOnPoll(serial::Driver& com) {
  for (;;) {
    int sent = 0, waiting = 0;
    benchmark::DoNotOptimize(serial::ComTransmitStatus(com, kPort, sent, waiting));
    if (waiting == 0 || !serial::ComLineUp(com, kPort)) return;
    std::vector<platform::WaitFd> fds;
    serial::ComWaitFds(com, fds);
    std::vector<pollfd> p;
    for (const auto& f : fds) p.push_back({f.fd, static_cast<short>(f.write ? POLLOUT : POLLIN), 0});
    poll(p.data(), p.size(), 100);
  }
}

void BM_ComSend(benchmark::State& state) {
  PtyPair pty;
  platform::TermiosDeviceFactory factory(testing_support::LinesSetting({{kPort, pty.name}}));
  serial::Driver com{factory};
  if (pty.master < 0 || serial::ComOpen(com, kPort, 115200, 0, 1, 8) != serial::kOk) {
    state.SkipWithError("no pty line");
    return;
  }
  std::string block(static_cast<size_t>(state.range(0)), 'x');
  for (auto _ : state) {
    benchmark::DoNotOptimize(serial::ComSend(com, kPort, block));
    WaitSentOnPoll(com);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_ComSend)->Arg(1024)->Arg(8192)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
