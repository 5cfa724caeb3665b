#include "serial/caller_line.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "serial/serial_driver.h"

namespace serial {

Charset CharsetSetting(const char* value) {
  if (value == nullptr || *value == '\0') return Charset::kAsk;
  std::string v;
  for (const char* p = value; *p != '\0'; ++p)
    v.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(*p))));
  return v == "utf8" || v == "utf-8" ? Charset::kUtf8 : Charset::kCp437;
}

CodedLine::CodedLine(std::unique_ptr<platform::SerialDevice> inner, bool telnet, Charset charset,
                     const platform::Clock& clock)
    : inner_(std::move(inner)), clock_(clock), telnet_(telnet), mayAsk_(charset == Charset::kAsk) {
  SetCharset(charset == Charset::kAsk ? Charset::kCp437 : charset);
}

void CodedLine::SetCharset(Charset charset) {
  charset_ = charset;
  onlyChanged_ = -2;
  for (int b = 0; b < 256; ++b) {
    std::string one(1, static_cast<char>(b));
    std::string wire = charset_ == Charset::kUtf8 ? Cp437ToWireUtf8(one) : one;
    if (telnet_) wire = TelnetEncode(wire);
    Encoded& e = encoded_[static_cast<size_t>(b)];
    if (wire.size() > sizeof e.bytes) std::abort();  // cannot happen: see Encoded
    e.size = static_cast<uint8_t>(wire.size());
    std::memcpy(e.bytes, wire.data(), wire.size());
    same_[static_cast<size_t>(b)] = wire == one;
  }
  int changed = 0;
  for (int b = 0; b < 256; ++b) {
    if (same_[static_cast<size_t>(b)]) continue;
    onlyChanged_ = ++changed == 1 ? b : -2;
  }
  if (changed == 0) onlyChanged_ = -1;
}

bool CodedLine::BeginCharsetProbe() {
  if (!mayAsk_ || probe_ || gone_) return false;
  probe_.emplace();
  // No byte of it needs telnet's doubling.
  owed_.append(CharsetProbeBytes());
  FlushOwed();
  return true;
}

bool CodedLine::EndCharsetProbe() {
  if (!probe_) return false;
  CharsetProbe probe = std::move(*probe_);
  probe_.reset();
  mayAsk_ = false;
  // The wipe is plain ASCII: the same bytes in either character set.
  owed_ += ProbeWipe(probe);
  FlushOwed();
  SetCharset(ProbeSaysUtf8(probe) ? Charset::kUtf8 : Charset::kCp437);
  leftover_ += ProbeLeftover(probe);
  return !leftover_.empty();
}

CodedLine::~CodedLine() = default;

bool CodedLine::Configure(const platform::LineFormat& format) {
  if (!inner_->Configure(format)) return false;
  speed_ = format.speed;
  // Offered once per line: the client stops echoing locally and sends characters at once.
  if (telnet_ && !greeted_) {
    owed_ += TelnetGreeting(telnetIn_);
    greeted_ = true;
  }
  FlushOwed();
  return true;
}

bool CodedLine::FlushOwed() {
  while (!owed_.empty() && !gone_) {
    ssize_t n = inner_->Write(reinterpret_cast<const uint8_t*>(owed_.data()), owed_.size());
    if (n < 0) {
      gone_ = true;
      break;
    }
    if (n == 0) break;
    owed_.erase(0, static_cast<size_t>(n));
  }
  if (owed_.empty() || gone_ || !telnet_) {
    stalledSinceMs_ = -1;
    return owed_.empty();
  }
  // Ten bits a character at the line's speed for what is owed, plus the grace a stalled ring
  // gets: a caller who has not taken it all by then is a lost carrier. A trickle does not
  // start the time again: the kernel's own room opens now and then for a caller who reads
  // nothing while asking on.
  int64_t now = clock_.MonotonicMs();
  if (stalledSinceMs_ < 0) stalledSinceMs_ = now;
  int64_t speed = std::max<int32_t>(speed_, 50);
  if (now - stalledSinceMs_ >= static_cast<int64_t>(owed_.size()) * 10 * 1000 / speed + kLostLineGraceMs)
    gone_ = true;
  return false;
}

ssize_t CodedLine::Read(uint8_t* buf, size_t n) {
  if (gone_) return -1;
  FlushOwed();
  if (gone_) return -1;
  // Taking off telnet commands, the probe's reports and decoding UTF-8 only ever shrink the
  // bytes, but what a report under way held comes back as keys with the bytes that prove it is
  // none, so a read can yield a few more than it took: those wait here for the next read.
  if (!ahead_.empty()) {
    std::string data = ahead_.substr(0, n);
    ahead_.erase(0, data.size());
    return GiveOut(data, buf);
  }
  std::string data;
  data.swap(leftover_);
  if (data.size() > n) {
    leftover_ = data.substr(n);
    data.resize(n);
  }
  std::string raw(std::min<size_t>(n > data.size() ? n - data.size() : 0, 4096), '\0');
  ssize_t got = raw.empty() ? 0 : inner_->Read(reinterpret_cast<uint8_t*>(raw.data()), raw.size());
  if (got < 0) return got;
  raw.resize(static_cast<size_t>(got));
  if (telnet_) {
    std::string reply;
    TelnetDecode(telnetIn_, raw, data, reply);
    // Answers are three bytes each: those that do not fit are not given.
    size_t room = kMaxOwed - std::min(owed_.size(), kMaxOwed);
    owed_.append(reply, 0, std::min(reply.size(), room - room % 3));
    FlushOwed();
  } else {
    data += raw;
  }
  if (probe_) {
    std::string keys;
    TakeProbeReplies(*probe_, data, keys);
    data.swap(keys);
    if (data.size() > n) {
      ahead_ = data.substr(n);
      data.resize(n);
    }
  }
  return GiveOut(data, buf);
}

ssize_t CodedLine::GiveOut(std::string& data, uint8_t* buf) {
  std::string door;
  if (charset_ == Charset::kUtf8) {
    utf8In_.Decode(data, door);
  } else {
    door = std::move(data);
  }
  std::copy(door.begin(), door.end(), buf);
  return static_cast<ssize_t>(door.size());
}

ssize_t CodedLine::Write(const uint8_t* buf, size_t n) {
  if (gone_) return -1;
  if (!FlushOwed()) return gone_ ? -1 : 0;
  // A run of bytes that go on the wire as they are (plain text and ANSI art to a CP437
  // telnet caller) is written straight from the ring.
  // A CP437 telnet caller's only changed byte is IAC: one memory search finds the run's end.
  size_t same = 0;
  if (onlyChanged_ >= -1) {
    const void* at = onlyChanged_ < 0 || n == 0 ? nullptr : std::memchr(buf, onlyChanged_, n);
    same = at == nullptr ? n : static_cast<size_t>(static_cast<const uint8_t*>(at) - buf);
  } else {
    while (same < n && same_[buf[same]]) ++same;
  }
  if (same > 0) {
    ssize_t put = inner_->Write(buf, same);
    if (put < 0) gone_ = true;
    return put;
  }
  std::string& wire = wire_;
  std::vector<size_t>& endOf = endOf_;  // wire length after each door byte
  wire.clear();
  endOf.clear();
  for (size_t i = 0; i < n; ++i) {
    const Encoded& e = encoded_[buf[i]];
    wire.append(e.bytes, e.size);
    endOf.push_back(wire.size());
  }
  ssize_t put = inner_->Write(reinterpret_cast<const uint8_t*>(wire.data()), wire.size());
  if (put < 0) {
    gone_ = true;
    return -1;
  }
  size_t sent = static_cast<size_t>(put);
  size_t done = static_cast<size_t>(std::upper_bound(endOf.begin(), endOf.end(), sent) - endOf.begin());
  if (done < n && sent > (done == 0 ? 0 : endOf[done - 1])) {
    // Part of one character went out: the rest is owed before anything else, and the door
    // byte counts as sent.
    owed_ = wire.substr(sent, endOf[done] - sent);
    ++done;
  }
  return static_cast<ssize_t>(done);
}

uint8_t CodedLine::ModemStatus() {
  uint8_t s = inner_->ModemStatus();
  FlushOwed();
  if (gone_) s &= static_cast<uint8_t>(~platform::kModemCarrier);
  return s;
}

void CodedLine::Drain(int timeoutMs) {
  for (int waited = 0; !FlushOwed() && !gone_ && waited < timeoutMs; waited += 10) inner_->Drain(10);
  inner_->Drain(timeoutMs);
}

void CodedLine::Restore() {
  FlushOwed();
  inner_->Restore();
}

std::unique_ptr<platform::SerialDevice> CallerLineFactory::Open(int port) {
  std::unique_ptr<platform::SerialDevice> device = inner_.Open(port);
  if (!device) return nullptr;
  bool telnet = device->IsSocket();
  if (!telnet && charset_ == Charset::kCp437) return device;
  return std::make_unique<CodedLine>(std::move(device), telnet, charset_, clock_);
}

namespace {

// The port's line when it is open and was opened as a coded line.
CodedLine* CodedLineOf(const Driver& d, int port, const Slot** slot = nullptr) {
  for (const Slot& s : d.slots) {
    if (!s.initialised || s.port != port || !s.device) continue;
    if (slot) *slot = &s;
    return dynamic_cast<CodedLine*>(s.device.get());
  }
  return nullptr;
}

}  // namespace

bool ComBeginCharsetProbe(Driver& d, int port) {
  CodedLine* line = CodedLineOf(d, port);
  return line && line->BeginCharsetProbe();
}

bool ComCharsetProbeAnswered(const Driver& d, int port) {
  CodedLine* line = CodedLineOf(d, port);
  return line && line->CharsetProbeAnswered();
}

Charset ComEndCharsetProbe(Driver& d, int port) {
  const Slot* slot = nullptr;
  CodedLine* line = CodedLineOf(d, port, &slot);
  if (!line) return Charset::kCp437;
  // Keys a report under way held are read on the next pass, though the line may have nothing new
  // (the slot's readiness is the waits' to write, even in a driver seen as const).
  if (line->EndCharsetProbe()) slot->ready = platform::kReadyUnknown;
  return line->CallerCharset();
}

}  // namespace serial
