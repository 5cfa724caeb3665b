// Arbitrary caller bytes through a line that asks for the character set, read in arbitrary
// pieces: no crash, and no read ever gives more bytes than it was asked for (the buffer is
// exactly that large, so the address sanitizer sees any overrun).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "serial/caller_line.h"

namespace {

// The caller's bytes, handed out in pieces of the sizes the input says.
class Bytes : public platform::SerialDevice {
 public:
  Bytes(std::string_view in, std::string_view sizes) : in_(in), sizes_(sizes) {}
  int Fd() const override { return -1; }
  bool Configure(const platform::LineFormat&) override { return true; }
  ssize_t Read(uint8_t* buf, size_t n) override {
    size_t piece = sizes_.empty() ? n : static_cast<uint8_t>(sizes_[turn_++ % sizes_.size()]) % 32 + 1;
    size_t k = std::min({n, piece, in_.size()});
    std::copy(in_.begin(), in_.begin() + static_cast<long>(k), buf);
    in_.remove_prefix(k);
    return static_cast<ssize_t>(k);
  }
  ssize_t Write(const uint8_t*, size_t n) override { return static_cast<ssize_t>(n); }
  uint8_t ModemStatus() override { return platform::kModemCarrier; }
  void Drain(int) override {}
  void Suspend() override {}
  void Resume() override {}
  void Restore() override {}
  bool Empty() const { return in_.empty(); }

 private:
  std::string_view in_, sizes_;
  size_t turn_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  bool telnet = data[0] & 1;
  size_t nSizes = data[1] % 16;
  if (size < 2 + nSizes) return 0;
  std::string_view sizes(reinterpret_cast<const char*>(data) + 2, nSizes);
  std::string_view in(reinterpret_cast<const char*>(data) + 2 + nSizes, size - 2 - nSizes);
  auto device = std::make_unique<Bytes>(in, sizes);
  Bytes* bytes = device.get();
  serial::CodedLine line(std::move(device), telnet, serial::Charset::kAsk, platform::TheSystemClock());
  line.Configure(platform::LineFormat{});
  line.BeginCharsetProbe();
  for (size_t turn = 0; turn < 4 * size + 8; ++turn) {
    if (turn == 2 * size) line.EndCharsetProbe();
    size_t ask = nSizes ? static_cast<uint8_t>(sizes[turn % nSizes]) % 16 + 1 : 8;
    std::vector<uint8_t> buf(ask);
    ssize_t n = line.Read(buf.data(), ask);
    if (n > static_cast<ssize_t>(ask)) std::abort();
    if (n <= 0 && bytes->Empty() && turn > 2 * size) break;
  }
  return 0;
}
