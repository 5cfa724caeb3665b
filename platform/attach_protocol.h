// The messages between a running door and the sysop's attached terminal (splash-attach).
// Every message is one type byte, a 16-bit little-endian payload length and the payload.
// Door to client: the screen (whole, then changes), the bell, a shell request, a refusal.
// Client to door: a local key, the end of its shell.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/video_buffer.h"

namespace platform::attach {

enum class Type : uint8_t {
  kFrame = 'F',      // cursor, then every cell
  kChanges = 'C',    // cursor, then runs of changed cells
  kBell = 'B',       // ring the sysop's bell
  kShell = 'S',      // run the sysop's shell in the attached terminal
  kRefused = 'R',    // why the door will not serve this client (text); it closes next
  kKey = 'K',        // one local key: one character, or NUL and the scan code
  kShellDone = 'D',  // the shell asked for by kShell has ended (status, optional)
};

constexpr size_t kHeaderBytes = 3;
// Largest payload a decoder keeps; longer messages are skipped whole, so the stream stays in step.
constexpr size_t kMaxPayload = 8192;

struct Message {
  uint8_t type = 0;
  std::string payload;
};

std::string Encode(Type type, std::string_view payload);

// Splits a byte stream into messages, wherever the reads happen to cut it. Never fails:
// oversized messages are dropped, unknown types are passed on for the reader to ignore.
class Decoder {
 public:
  void Feed(std::string_view bytes, std::vector<Message>& out);

 private:
  std::string header_;
  size_t want_ = 0;  // payload bytes still to come
  bool skipping_ = false;
  Message current_;
};

// The whole screen as one message.
std::string EncodeFrame(const VideoBuffer& screen);
// What turns `shown` into `now`: a changes message, or the whole frame when that is shorter.
std::string EncodeChanges(const VideoBuffer& shown, const VideoBuffer& now);
// Applies a frame or changes message to the screen; false (screen untouched) when it is not
// one or does not fit the screen.
bool ApplyScreen(const Message& m, VideoBuffer& screen);

// A key message; "" for a text that is not one local key.
std::string EncodeKey(std::string_view key);
// The key a message carries, if it is a well-formed key message.
std::optional<std::string> DecodeKey(const Message& m);
bool IsLocalKey(std::string_view key);

std::string EncodeShellDone(int status);
// The status a shell-done message carries (0 when it carries none).
int ShellDoneStatus(const Message& m);

}  // namespace platform::attach
