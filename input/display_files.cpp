#include "input/display_files.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <string_view>

#include "files/paths.h"
#include "files/read.h"
#include "frame/keys.h"
#include "input/key_source.h"
#include "input/line_input.h"
#include "input/text_commands.h"
#include "line/carrier.h"
#include "output/colour_codes.h"
#include "output/output_primitives.h"
#include "output/status_line.h"
#include "serial/serial_driver.h"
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
// still counts. The buffer keeps its size between pieces (a read lands in it as it is, nothing
// cleared first) and grows only for a line longer than a piece.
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
    const char* lf = FirstLineEnd();
    const char* at = Data();
    if (lf) {
      size_t n = static_cast<size_t>(lf - at);
      begin_ += n + 1;
      if (n > 0 && at[n - 1] == '\r') --n;
      line.assign(at, n);
      return true;
    }
    if (begin_ >= end_) return false;
    line.assign(at, end_ - begin_);
    begin_ = end_;
    return true;
  }
  // The longest run of whole lines from here that the line-by-line display sends as they stand
  // in the file, but for a CR before each bare LF (it sends every line with CR LF): no "@" (no
  // markup), at most maxBytes bytes sent and maxLines lines. bareLfs: how many LFs of it have no
  // CR before them. A buffer with no whole line left is filled first; the final line without a
  // line end is never in a run. Read it before the next call, then Consume it.
  std::string_view Run(size_t maxBytes, int maxLines, int& lines, size_t& bareLfs) {
    lines = 0;
    bareLfs = 0;
    const char* lf = FirstLineEnd();
    if (!lf) return {};
    const char* at = Data();
    const char* limit = at + std::min(end_ - begin_, maxBytes);
    const char* mark = static_cast<const char*>(std::memchr(at, '@', static_cast<size_t>(limit - at)));
    if (!mark) mark = limit;
    const char* from = at;  // where the next line starts
    while (lf && lf < mark && lines < maxLines) {
      const bool bare = lf == from || lf[-1] != '\r';
      if (static_cast<size_t>(lf + 1 - at) + bareLfs + (bare ? 1 : 0) > maxBytes) break;
      ++lines;
      bareLfs += bare ? 1 : 0;
      from = lf + 1;
      lf = static_cast<const char*>(std::memchr(from, '\n', static_cast<size_t>(limit - from)));
    }
    return {at, static_cast<size_t>(from - at)};
  }
  void Consume(size_t bytes) { begin_ += bytes; }
  // True when the first read of the file failed: nothing of it can be shown.
  bool Unreadable() {
    if (!started_) Fill();
    return failed_ && end_ == 0;
  }

 private:
  static constexpr size_t kChunk = 16384;

  const char* Data() const { return buf_.get() + begin_; }

  // The LF that ends the first whole line from here, reading on until there is one; nullptr at
  // the end of the text (what is left then, if anything, is the final line without a line end).
  const char* FirstLineEnd() {
    for (;;) {
      if (end_ > begin_)
        if (const void* lf = std::memchr(Data(), '\n', end_ - begin_)) return static_cast<const char*>(lf);
      if (ended_) return nullptr;
      Fill();
    }
  }

  void Fill() {
    started_ = true;
    size_t had = end_ - begin_;
    if (begin_ > 0) std::memmove(buf_.get(), buf_.get() + begin_, had);
    begin_ = 0;
    end_ = had;
    if (size_ < had + kChunk) {
      size_t size = std::max(had + kChunk, size_ * 2);
      auto bigger = std::make_unique_for_overwrite<char[]>(size);
      if (had > 0) std::memcpy(bigger.get(), buf_.get(), had);
      buf_ = std::move(bigger);
      size_ = size;
    }
    ssize_t n;
    do n = ::read(fd_, buf_.get() + had, kChunk);
    while (n < 0 && errno == EINTR);
    if (n <= 0) {
      ended_ = true;
      failed_ = n < 0;
      return;
    }
    end_ = had + static_cast<size_t>(n);
    if (const void* eof = std::memchr(buf_.get() + had, '\x1a', static_cast<size_t>(n))) {
      end_ = static_cast<size_t>(static_cast<const char*>(eof) - buf_.get());
      ended_ = true;
    }
  }

  int fd_;
  std::unique_ptr<char[]> buf_;
  size_t size_ = 0;             // what buf_ holds room for
  size_t begin_ = 0, end_ = 0;  // the bytes read and not yet handed out
  bool started_ = false, ended_ = false, failed_ = false;
};

// A run as the line-by-line display sends it: a CR before every LF that has none (the run starts
// at a line's start, so an LF first in it is bare).
std::string_view WithCrBeforeBareLf(std::string_view run, size_t bareLfs, std::string& out) {
  out.clear();
  out.reserve(run.size() + bareLfs);
  size_t from = 0;
  while (from < run.size()) {
    const auto* lf = static_cast<const char*>(std::memchr(run.data() + from, '\n', run.size() - from));
    if (lf == nullptr) break;
    const auto at = static_cast<size_t>(lf - run.data());
    out.append(run, from, at - from);
    if (at == from || run[at - 1] != '\r') out += '\r';
    out += '\n';
    from = at + 1;
  }
  out.append(run, from, std::string_view::npos);
  return out;
}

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
    // Whole runs of lines go out as one piece where that changes nothing the caller or the
    // sysop sees: output queued ahead of a line that is not paced, nothing waiting to be read
    // (as the check between lines would find), and room in the ring for all of the run, so
    // that queueing it neither waits nor reads the line. A key or a hang-up shows only in a
    // wait or a flush, which the line-by-line steps make, one line at a time, exactly as before.
    const bool runs = batch.Held() && !in.link.Local();
    output::UnwatchedMirror mirror(in.screen);
    int count = 0;
    bool stop = false;
    std::string line, withCr;
    while (!stop) {
      int lines = 0;
      size_t bareLfs = 0;
      std::string_view run;
      if (runs && line::NothingToRead(in.link) && !in.link.terminal.KeysMayWait()) {
        // Never past the line the More prompt comes after.
        int most = count < 24 ? 24 - count : std::numeric_limits<int>::max();
        run = reader.Run(static_cast<size_t>(serial::ComTransmitRoom(in.link.com, in.link.ComPort)), most,
                         lines, bareLfs);
      }
      if (lines > 0) {
        const size_t taken = run.size();
        if (bareLfs > 0) run = WithCrBeforeBareLf(run, bareLfs, withCr);
        output::StatusLine(in.screen);
        output::SendRemote(in.link, run);
        output::LocalPrint(in.screen, run, 0);
        reader.Consume(taken);
      } else {
        if (!reader.Next(line)) break;
        output::ColourPrintLine(in.screen, line);
        lines = 1;
      }

      // Any other key, a sysop's among them, is taken and dropped.
      KeyLook keys = LookAtKeys(in);
      if (IsStopKey(keys.caller.text) || IsStopKey(keys.local.text)) stop = true;

      count += lines;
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
