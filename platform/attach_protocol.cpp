#include "platform/attach_protocol.h"

#include <algorithm>

namespace platform::attach {

namespace {

constexpr size_t kCells = static_cast<size_t>(kScreenRows * kScreenCols);
constexpr size_t kCursorBytes = 3;
constexpr size_t kRunHeader = 3;  // offset (16 bits), count
constexpr size_t kMaxRun = 255;

uint8_t Byte(std::string_view s, size_t at) { return static_cast<uint8_t>(s[at]); }

void PutCursor(std::string& out, const VideoBuffer& screen) {
  out.push_back(static_cast<char>(std::clamp(screen.cursorRow, 0, 255)));
  out.push_back(static_cast<char>(std::clamp(screen.cursorCol, 0, 255)));
  out.push_back(screen.cursorVisible ? 1 : 0);
}

void PutCells(std::string& out, const VideoBuffer& screen, size_t from, size_t count) {
  for (size_t i = from; i < from + count; ++i) {
    out.push_back(static_cast<char>(screen.CellAt(i).ch));
    out.push_back(static_cast<char>(screen.CellAt(i).attr));
  }
}

void TakeCursor(std::string_view p, VideoBuffer& screen) {
  screen.cursorRow = std::clamp<int>(Byte(p, 0), 1, kScreenRows);
  screen.cursorCol = std::clamp<int>(Byte(p, 1), 1, kScreenCols);
  screen.cursorVisible = Byte(p, 2) != 0;
}

// Every run inside the screen and the payload used up exactly.
bool RunsFit(std::string_view p) {
  size_t at = kCursorBytes;
  while (at < p.size()) {
    if (p.size() - at < kRunHeader) return false;
    size_t offset = Byte(p, at) | (Byte(p, at + 1) << 8), count = Byte(p, at + 2);
    at += kRunHeader;
    if (count == 0 || offset + count > kCells || p.size() - at < count * 2) return false;
    at += count * 2;
  }
  return true;
}

}  // namespace

std::string Encode(Type type, std::string_view payload) {
  // Payloads this side builds are far below the 16-bit limit; a longer one is a bug.
  size_t n = std::min(payload.size(), size_t{0xFFFF});
  std::string out;
  out.reserve(kHeaderBytes + n);
  out.push_back(static_cast<char>(type));
  out.push_back(static_cast<char>(n & 0xFF));
  out.push_back(static_cast<char>(n >> 8));
  out.append(payload.substr(0, n));
  return out;
}

void Decoder::Feed(std::string_view bytes, std::vector<Message>& out) {
  size_t at = 0;
  while (at < bytes.size()) {
    if (header_.size() < kHeaderBytes) {
      header_.push_back(bytes[at++]);
      if (header_.size() < kHeaderBytes) continue;
      want_ = Byte(header_, 1) | (Byte(header_, 2) << 8);
      skipping_ = want_ > kMaxPayload;
      current_ = Message{Byte(header_, 0), {}};
    } else {
      size_t take = std::min(want_, bytes.size() - at);
      if (!skipping_) current_.payload.append(bytes.substr(at, take));
      at += take;
      want_ -= take;
    }
    if (header_.size() == kHeaderBytes && want_ == 0) {
      if (!skipping_) out.push_back(std::move(current_));
      current_ = Message{};
      header_.clear();
    }
  }
}

std::string EncodeFrame(const VideoBuffer& screen) {
  std::string p;
  p.reserve(kCursorBytes + kCells * 2);
  PutCursor(p, screen);
  PutCells(p, screen, 0, kCells);
  return Encode(Type::kFrame, p);
}

std::string EncodeChanges(const VideoBuffer& shown, const VideoBuffer& now) {
  std::string p;
  PutCursor(p, now);
  size_t i = 0;
  while (i < kCells) {
    if (shown.CellAt(i) == now.CellAt(i)) {
      ++i;
      continue;
    }
    // One run up to the last change that is not worth a run header of its own.
    size_t end = i + 1, last = i;
    while (end < kCells && end - i < kMaxRun) {
      if (!(shown.CellAt(end) == now.CellAt(end))) {
        last = end;
      } else if ((end - last) * 2 > kRunHeader) {
        break;
      }
      ++end;
    }
    size_t count = last - i + 1;
    p.push_back(static_cast<char>(i & 0xFF));
    p.push_back(static_cast<char>(i >> 8));
    p.push_back(static_cast<char>(count));
    PutCells(p, now, i, count);
    i = last + 1;
    if (p.size() >= kCursorBytes + kCells * 2) return EncodeFrame(now);
  }
  return Encode(Type::kChanges, p);
}

bool ApplyScreen(const Message& m, VideoBuffer& screen) {
  std::string_view p = m.payload;
  if (m.type == static_cast<uint8_t>(Type::kFrame)) {
    if (p.size() != kCursorBytes + kCells * 2) return false;
    for (size_t i = 0; i < kCells; ++i) {
      screen.CellAt(i) = Cell{Byte(p, kCursorBytes + i * 2), Byte(p, kCursorBytes + i * 2 + 1)};
    }
  } else if (m.type == static_cast<uint8_t>(Type::kChanges)) {
    if (p.size() < kCursorBytes || !RunsFit(p)) return false;
    for (size_t at = kCursorBytes; at < p.size();) {
      size_t offset = Byte(p, at) | (Byte(p, at + 1) << 8), count = Byte(p, at + 2);
      at += kRunHeader;
      for (size_t k = 0; k < count; ++k, at += 2)
        screen.CellAt(offset + k) = Cell{Byte(p, at), Byte(p, at + 1)};
    }
  } else {
    return false;
  }
  TakeCursor(p, screen);
  ++screen.generation;
  return true;
}

bool IsLocalKey(std::string_view key) {
  if (key.size() == 1) return key[0] != '\0';
  return key.size() == 2 && key[0] == '\0' && key[1] != '\0';
}

std::string EncodeKey(std::string_view key) { return IsLocalKey(key) ? Encode(Type::kKey, key) : ""; }

std::optional<std::string> DecodeKey(const Message& m) {
  if (m.type != static_cast<uint8_t>(Type::kKey) || !IsLocalKey(m.payload)) return std::nullopt;
  return m.payload;
}

std::string EncodeShellDone(int status) {
  std::string p(1, static_cast<char>(std::clamp(status, -1, 254) & 0xFF));
  return Encode(Type::kShellDone, p);
}

int ShellDoneStatus(const Message& m) {
  if (m.payload.size() != 1) return 0;
  uint8_t b = Byte(m.payload, 0);
  return b == 0xFF ? -1 : b;
}

}  // namespace platform::attach
