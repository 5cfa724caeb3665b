// UTF-8 in, CP437 out: typed text from the sysop's terminal and bytes from a UTF-8 caller.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace text {

// What becomes of a character the PC could not show, and of malformed UTF-8 (one mark per bad
// sequence): dropped (a caller's line, where a stray '?' would be a typed key) or '?' (typed text
// that is stored, where the sysop should see that something was lost).
enum class Unknown { kDrop, kQuestionMark };

// A stream decoder: a character split across reads is held until its last byte comes.
// ASCII, control bytes included, passes as it is.
class Utf8Decoder {
 public:
  explicit Utf8Decoder(Unknown policy) : policy_(policy) {}
  void Decode(std::string_view in, std::string& out);
  // End of input: a character left unfinished counts as malformed.
  void Finish(std::string& out);

 private:
  void Mark(std::string& out) const;
  Unknown policy_;
  uint32_t code_ = 0;
  int pending_ = 0;  // continuation bytes still expected
  int length_ = 0;   // bytes of the current sequence
};

// A whole text at once.
std::string Utf8ToCp437(std::string_view utf8, Unknown policy = Unknown::kQuestionMark);

}  // namespace text
