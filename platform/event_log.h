// Where the sysop reads what happened when nobody watched the screen: the system log and,
// when the sysop names one, a file of its own.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "platform/settings.h"

namespace platform {

class EventLog {
 public:
  virtual ~EventLog() = default;
  // One event, one line (no line end).
  virtual void Write(std::string_view line) = 0;
};

// syslog(3) with ident "splash"; with a file name (SPLASH_LOG) also appended there, one
// timestamped line per write(2) with O_APPEND, so several nodes can share the file, and a line
// cut short by a full disk taken back. The file is reached only through links the files layer
// allows and must be a plain file (never waited on). A file created here gets mode 0600. A file
// that cannot be opened or written is said once in the system log. Never writes to standard
// error.
class SystemLog : public EventLog {
 public:
  SystemLog(const Clock& clock, const char* fileName);
  ~SystemLog() override;
  SystemLog(const SystemLog&) = delete;
  SystemLog& operator=(const SystemLog&) = delete;
  void Write(std::string_view line) override;

 private:
  const Clock& clock_;
  std::string fileName_;
  int fd_ = -1;
  int faultLogBefore_ = -1;  // the fault log this one stood in for
  bool fileProblemTold_ = false;
};

// The line as it stands in the file: "YYYY-MM-DD HH:MM:SS splash[pid]: text\n". Control
// characters in the text (C0, DEL, and C1 as raw bytes 0x80-0x9F or UTF-8 U+0080-U+009F) become
// '?', so one event stays one line and nothing in it acts on a terminal.
std::string LogFileLine(const WallTime& t, long pid, std::string_view text);

// True when standard error reaches the caller: the same file as one of the caller's lines
// ("-" = standard input/output, "fd:<n>", or a device path), or a socket. A message written
// there would land on the caller's screen.
bool StandardErrorIsCallerLine(const std::vector<std::string>& lineNames);

// The settings a fault report uses (the log file, the caller's lines); the program hands them
// over once at its start and they must outlive it. Without them a fault goes to the system log
// and standard error only.
void SetFaultSettings(const Settings* settings);

// A failure that stops the program where no door is at hand (a broken invariant): to the
// system log, to the settings' log file when set, and to standard error unless that is a
// caller's line the settings name or a socket.
void ReportFault(std::string_view text);

}  // namespace platform
