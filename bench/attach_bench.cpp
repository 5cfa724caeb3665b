// What attaching costs the door: encoding the changes of one Present (an echoed key, a whole
// new screen) and a Present through the socket to a client that drains on its own thread.
#include <benchmark/benchmark.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <memory>

#include "bench/drain_thread.h"
#include "platform/attach_protocol.h"
#include "platform/attach_terminal.h"
#include "tests/support/temp_folder.h"

namespace {

using platform::VideoBuffer;

VideoBuffer Filled(char ch) {
  VideoBuffer v;
  v.Fill({static_cast<uint8_t>(ch), 7});
  return v;
}

void BM_EncodeOneCellChange(benchmark::State& state) {
  VideoBuffer a = Filled('a'), b = a;
  b.At(12, 40).ch = 'X';
  for (auto _ : state) benchmark::DoNotOptimize(platform::attach::EncodeChanges(a, b));
}
BENCHMARK(BM_EncodeOneCellChange);

void BM_EncodeWholeScreenChange(benchmark::State& state) {
  VideoBuffer a = Filled('a'), b = Filled('b');
  for (auto _ : state) benchmark::DoNotOptimize(platform::attach::EncodeChanges(a, b));
}
BENCHMARK(BM_EncodeWholeScreenChange);

void BM_PresentToAttachedClient(benchmark::State& state) {
  testing_support::TempFolder folder;
  platform::AttachTerminal door(platform::HeadlessTerminal(), folder.Path());
  door.SetNode(1);
  int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", door.SocketPath().c_str());
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    state.SkipWithError("cannot connect");
    return;
  }
  auto drain = std::make_unique<DrainThread>(fd);
  std::vector<platform::WaitFd> fds;
  door.WaitFds(fds);
  VideoBuffer v = Filled('a');
  int i = 0;
  for (auto _ : state) {
    v.At(12, 1 + (i++ % 80)).ch ^= 1;
    ++v.generation;
    door.Present(v);
  }
  state.counters["still_attached"] = door.ClientAttached() ? 1 : 0;
  drain.reset();
  ::close(fd);
}
BENCHMARK(BM_PresentToAttachedClient);

}  // namespace

BENCHMARK_MAIN();
