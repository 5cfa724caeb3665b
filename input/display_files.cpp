#include "input/display_files.h"

#include <unistd.h>

#include <cerrno>
#include <string>
#include <string_view>

#include "files/paths.h"
#include "files/read.h"
#include "frame/keys.h"
#include "input/key_source.h"
#include "input/line_input.h"
#include "input/text_commands.h"
#include "output/colour_codes.h"
#include "output/output_primitives.h"
#include "text/text_ops.h"

namespace input {

namespace {

const char kMoreText[] = "More [@X0CY@X0E]es, [@X0CN@X0E]o, [@X0CC@X0E]ontinous? ";
const char kPressAnyKeyText[] = "                         Press [@X0CANY KEY@X0E] to continue:";

// A DOS name ending in "." has no extension: "TITLEG." is the file TITLEG.
std::string DiskName(std::string_view name) {
  std::string s(name);
  if (!s.empty() && s.back() == '.') s.pop_back();
  return s;
}

// Lines of a text file, read a piece at a time so a large screen is never held whole: the
// text ends at ^Z; CR LF and a bare LF both end a line, and a final line without a line end
// still counts.
class LineReader {
 public:
  explicit LineReader(int fd) : fd_(fd) {}
  ~LineReader() {
    if (fd_ >= 0) ::close(fd_);
  }
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  // False at the end of the text (or when the file cannot be read further).
  bool Next(std::string& line) {
    for (;;) {
      size_t lf = buf_.find('\n', pos_);
      if (lf != std::string::npos) {
        line.assign(buf_, pos_, lf - pos_);
        pos_ = lf + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        return true;
      }
      if (ended_) {
        if (pos_ >= buf_.size()) return false;
        line.assign(buf_, pos_, std::string::npos);
        pos_ = buf_.size();
        return true;
      }
      Fill();
    }
  }
  // True when the first read of the file failed: nothing of it can be shown.
  bool Unreadable() {
    if (!started_) Fill();
    return failed_ && buf_.empty();
  }

 private:
  static constexpr size_t kChunk = 16384;

  void Fill() {
    started_ = true;
    buf_.erase(0, pos_);
    pos_ = 0;
    size_t had = buf_.size();
    buf_.resize(had + kChunk);
    ssize_t n;
    do n = ::read(fd_, buf_.data() + had, kChunk);
    while (n < 0 && errno == EINTR);
    buf_.resize(had + static_cast<size_t>(n > 0 ? n : 0));
    if (n <= 0) {
      ended_ = true;
      failed_ = n < 0;
      return;
    }
    size_t eof = buf_.find('\x1a', had);
    if (eof != std::string::npos) {
      buf_.resize(eof);
      ended_ = true;
    }
  }

  int fd_;
  std::string buf_;
  size_t pos_ = 0;
  bool started_ = false, ended_ = false, failed_ = false;
};

bool IsStopKey(const std::string& key) { return key == " " || key == "\x0b" || key == "\x18"; }

// The steps both pause prompts share: show the prompt, take one key, rub the prompt out.
std::string Pause(frame::Keys& in, const char* prompt) {
  in.SkipEnterNewline = 1;
  output::DoorPrint(in.screen, prompt, 0, 0, 14);
  return input::GetInput(in, "", -1, 14);
}

}  // namespace

void DisplayFile(frame::Keys& in, std::string& name, int variant, int morePrompts, int pauseAtEnd) {
  if (variant == 1 && in.screen.GraphicsMode == 1 && files::FileExists(DiskName(name + "G."))) name += "G.";

  // Shared and normal opening are the same on this system: the file is only read.
  int fd = files::FileExists(DiskName(name)) ? files::OpenForReading(DiskName(name)) : -1;
  LineReader reader(fd);
  if (fd < 0 || reader.Unreadable()) {
    // Missing, or present but unreadable (a folder, no permission): the sysop's message either way.
    std::string text = in.FileNotFoundText;
    output::DoorPrint(in.screen, text, 1, 1, 12);
  } else {
    // The lines go to the caller in large writes; the check between lines looks at what the
    // waits and those writes took in, without a system call of its own.
    output::OutputBatch batch(in.link);
    int count = 0;
    bool stop = false;
    std::string line;
    while (!stop && reader.Next(line)) {
      output::ColourPrintLine(in.screen, line);

      // Any other key, a sysop's among them, is taken and dropped.
      KeyLook keys = LookAtKeys(in);
      if (IsStopKey(keys.caller.text) || IsStopKey(keys.local.text)) stop = true;

      ++count;
      if (count == 24) {
        if (morePrompts == 0) {
          count = 25;
        } else {
          std::string answer = TextCommand(in, "MORE");
          if (answer == "N")
            count = -1;
          else if (answer == "C")
            count = 25;
          else
            count = 0;
        }
      }
      if (count == -1) stop = true;
    }
    batch.End();
  }

  if (pauseAtEnd == 1) TextCommand(in, "PRES");
}

void DisplayFile(frame::Keys& in, const char* name, int variant, int morePrompts, int pauseAtEnd) {
  std::string copy(name);
  DisplayFile(in, copy, variant, morePrompts, pauseAtEnd);
}

std::string MorePrompt(frame::Keys& in) {
  std::string answer = text::UpperAscii(Pause(in, kMoreText));
  if (answer != "Y" && answer != "N" && answer != "C") answer = "Y";
  output::EraseLine(in.screen);
  return answer;
}

void PressAnyKey(frame::Keys& in) {
  Pause(in, kPressAnyKeyText);
  output::EraseLine(in.screen);
}

frame::Pauses PromptPauses(frame::Keys& in) {
  return {[](void* door) { MorePrompt(*static_cast<frame::Keys*>(door)); },
          [](void* door) { PressAnyKey(*static_cast<frame::Keys*>(door)); }, &in};
}

}  // namespace input
