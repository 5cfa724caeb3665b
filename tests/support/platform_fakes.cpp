#include "tests/support/platform_fakes.h"

#include <algorithm>
#include <limits>

namespace testing_support {

platform::WallTime FakeClock::Now() const {
  int64_t ms = wallBaseMs_ + (mono_ - monoBase_);
  int64_t days = ms / 86400000;
  int64_t inDay = ms % 86400000 / 1000;
  platform::WallTime t;
  t.year = year_;
  t.month = month_;
  t.day = day_ + static_cast<int>(days);  // tests span a few days at most
  t.hour = static_cast<int>(inDay / 3600);
  t.minute = static_cast<int>(inDay / 60 % 60);
  t.second = static_cast<int>(inDay % 60);
  return t;
}

void FakeClock::SetWall(int hour, int minute, int second, int year, int month, int day) {
  year_ = year;
  month_ = month;
  day_ = day;
  wallBaseMs_ = (static_cast<int64_t>(hour) * 3600 + minute * 60 + second) * 1000;
  monoBase_ = mono_;
}

std::string FakeTerminal::LocalKey() {
  if (keys.empty() || keys.front().atMs > clock_.MonotonicMs()) return "";
  std::string k = keys.front().bytes;
  keys.pop_front();
  return k;
}

void FakeTerminal::Keys(const std::string& oneCharKeys, int64_t atMs) {
  for (char c : oneCharKeys) Key(std::string(1, c), atMs);
}

int FakeTerminal::RunShell() {
  ++shellRuns;
  if (onShell) onShell();
  return 0;
}

int64_t FakeTerminal::NextEventMs() const {
  return keys.empty() ? std::numeric_limits<int64_t>::max() : keys.front().atMs;
}

namespace {
class FakeDevice : public platform::SerialDevice {
 public:
  FakeDevice(std::shared_ptr<FakeLine> l, FakeClock& c) : line_(std::move(l)), clock_(c) {}
  int Fd() const override { return -1; }
  bool PacedBySpeed() const override { return line_->paced; }
  bool TakesLargeWrites() const override { return line_->largeWrites; }
  bool HangUpWakes() const override { return line_->hangUpWakes; }
  bool Configure(const platform::LineFormat& f) override {
    if (line_->refuseConfigure) return false;
    line_->format = f;
    line_->configured = true;
    return true;
  }
  ssize_t Read(uint8_t* buf, size_t n) override {
    if (line_->hungUp) return -1;
    size_t got = 0;
    while (got < n && !line_->incoming.empty() && line_->incoming.front().atMs <= clock_.MonotonicMs()) {
      auto& front = line_->incoming.front();
      size_t take = std::min(n - got, front.bytes.size());
      std::copy_n(front.bytes.begin(), take, buf + got);
      front.bytes.erase(0, take);
      got += take;
      if (front.bytes.empty()) line_->incoming.pop_front();
    }
    return static_cast<ssize_t>(got);
  }
  ssize_t Write(const uint8_t* buf, size_t n) override {
    if (line_->hungUp) return -1;
    if (line_->stalled) return 0;
    if (line_->writeLimit) n = std::min(n, line_->writeLimit);
    if (n > 0) ++line_->writes;
    line_->largestWrite = std::max(line_->largestWrite, n);
    (line_->suspended ? line_->sentWhileSuspended : line_->sent)
        .append(reinterpret_cast<const char*>(buf), n);
    if (line_->dropCarrierAfter && line_->sent.size() >= line_->dropCarrierAfter) line_->carrier = false;
    return static_cast<ssize_t>(n);
  }
  uint8_t ModemStatus() override {
    return (line_->carrier && !line_->hungUp)
               ? (platform::kModemCarrier | platform::kModemDsr | platform::kModemCts)
               : 0;
  }
  void Drain(int) override {}
  void Suspend() override { line_->suspended = true; }
  void Resume() override { line_->suspended = false; }
  void Restore() override { line_->restored = true; }

 private:
  std::shared_ptr<FakeLine> line_;
  FakeClock& clock_;
};
}  // namespace

std::unique_ptr<platform::SerialDevice> FakeSerialFactory::Open(int port) {
  auto it = lines_.find(port);
  if (it == lines_.end() || !it->second) return nullptr;
  ++it->second->opens;
  return std::make_unique<FakeDevice>(it->second, clock_);
}

std::shared_ptr<FakeLine> FakeSerialFactory::AddLine(int port) {
  auto l = std::make_shared<FakeLine>();
  lines_[port] = l;
  return l;
}

int64_t FakeSerialFactory::NextEventMs() const {
  int64_t t = std::numeric_limits<int64_t>::max();
  for (const auto& [port, l] : lines_)
    if (l && !l->incoming.empty()) t = std::min(t, l->incoming.front().atMs);
  return t;
}

void FakeWaiter::Wait(const std::vector<platform::WaitFd>&, int timeoutMs) {
  if (++waits > maxWaits) throw std::runtime_error("test stuck: too many waits");
  int64_t now = clock_.MonotonicMs();
  int64_t next = std::min(term_.NextEventMs(), serial_.NextEventMs());
  int64_t step = timeoutMs < 0 ? 1000 : timeoutMs;
  if (next > now && next - now < step) step = next - now;
  if (next <= now) step = 0;
  clock_.Advance(step);
  if (onWait) onWait();
}

double FakeRandom::Uniform() {
  if (values.empty()) return 0.0;
  double v = values[next % values.size()];
  ++next;
  return v;
}

}  // namespace testing_support
