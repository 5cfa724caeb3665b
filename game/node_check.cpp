#include "game/node_check.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <vector>

#include "door/drop_file_fields.h"
#include "door/drop_file_formats.h"
#include "door/start_door.h"
#include "files/paths.h"
#include "frame/door_state.h"
#include "frame/exit_status.h"
#include "gamedata/game_data.h"
#include "platform/serial_device.h"
#include "platform/stream_device.h"
#include "text/text_ops.h"

namespace game {

namespace {

enum class Verdict { kOk, kWarning, kProblem };

class Report {
 public:
  explicit Report(std::string& out) : out_(out) {}

  void Ok(std::string_view item, std::string_view what) { Line("ok", item, what); }
  void Warn(std::string_view item, std::string_view what) { Line("warning", item, what); }
  // A problem that ends a session with status; the earliest in a session's order decides,
  // except that a drop file that cannot go back wins over a lost score, as at closing.
  void Problem(std::string_view item, std::string_view what, int status) {
    Line("PROBLEM", item, what);
    if (status_ == 0 || (status == frame::kExitWriteBack && status_ == frame::kExitScoreNotSaved))
      status_ = status;
  }
  int Status() const { return status_; }

 private:
  void Line(std::string_view verdict, std::string_view item, std::string_view what) {
    out_.append(verdict);
    out_.append(verdict.size() < 8 ? 8 - verdict.size() : 1, ' ');
    out_.append(item);
    out_.append(": ");
    out_.append(what);
    out_.push_back('\n');
  }
  std::string& out_;
  int status_ = 0;
};

std::string Reason(int err) { return std::strerror(err); }

// The folder a file lives in ("." for a bare name).
std::string FolderOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Whether this user may create, rename and remove files in the folder: what an atomic replace
// and a lock file beside it need. Empty when it may.
std::string FolderWriteProblem(const std::string& folder) {
  struct stat st {};
  if (stat(folder.c_str(), &st) != 0) return folder + ": " + Reason(errno);
  if (!S_ISDIR(st.st_mode)) return folder + ": not a folder";
  if (faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0) return folder + ": " + Reason(errno);
  return "";
}

bool OthersMayWrite(const std::string& folder) {
  struct stat st {};
  return stat(folder.c_str(), &st) == 0 && (st.st_mode & S_IWOTH) != 0;
}

std::string Trimmed(std::string name) {
  while (!name.empty() && name.back() == ' ') name.pop_back();
  return name;
}

void CheckDataFiles(Report& r) {
  static constexpr struct {
    const char* name;
    const char* holds;
  } kLists[] = {{"SYSOP.INS", "insults"}, {"SYSOP.DNK", "dunk expressions"}};
  for (const auto& l : kLists) {
    std::string path = files::ResolvePath(l.name);
    std::vector<gamedata::LoadNote> notes;
    gamedata::TextList list = gamedata::LoadTextList(path, &notes);
    int used = 0;
    for (const auto& e : list) used += e.text.empty() ? 0 : 1;
    if (!files::FileExists(path)) {
      r.Warn(l.name, std::string("not found in the game folder: the game has no ") + l.holds +
                         " (copy it from the sample board)");
    } else if (!notes.empty()) {
      r.Warn(l.name, path + ": record " + std::to_string(notes.front().record) + ": " + notes.front().what);
    } else {
      r.Ok(l.name, std::to_string(used) + " " + l.holds);
    }
  }
  std::string path = files::ResolvePath("SYSOP.DAT");
  std::vector<gamedata::LoadNote> notes;
  gamedata::SysopList sysops = gamedata::LoadSysopList(path, &notes);
  int listed = 0;
  for (const auto& e : sysops) listed += (e.first.empty() && e.second.empty()) ? 0 : 1;
  if (!notes.empty())
    r.Warn("SYSOP.DAT",
           path + ": record " + std::to_string(notes.front().record) + ": " + notes.front().what);
  else if (listed == 0)
    r.Warn("SYSOP.DAT",
           "lists nobody: callers have no sysop to dunk (add lines \"number\",\"first\",\"last\",0)");
  else
    r.Ok("SYSOP.DAT", std::to_string(listed) + (listed == 1 ? " sysop" : " sysops") + " to dunk");
}

void CheckDisplayFiles(Report& r, bool ansi) {
  std::string missing;
  for (const char* name : {"TITLE", "DUNK", "HIT", "MISS"}) {
    bool plain = files::FileExists(name);
    bool colour = files::FileExists(std::string(name) + "G");
    if (!plain && !(ansi && colour)) missing += std::string(missing.empty() ? "" : ", ") + name;
  }
  if (missing.empty())
    r.Ok("display files", "TITLE, DUNK, HIT and MISS found");
  else
    r.Warn("display files",
           missing + " not found: callers read \"File not found - Please report to sysop!\"");
}

// What SYSOP.DAT's save needs: its folder (where a link leads, the folder of the file it names)
// open to this user for the temporary file, the rename and SYSOP.LCK.
void CheckScoreSave(Report& r) {
  std::string path = files::ResolvePath("SYSOP.DAT");
  std::string target = path, why;
  if (!files::FollowLinks(path, target, &why)) {
    r.Problem("saving scores", why + "; fix: make SYSOP.DAT a plain file or the door's own link",
              frame::kExitScoreNotSaved);
    return;
  }
  std::string folder = FolderOf(target);
  if (std::string problem = FolderWriteProblem(folder); !problem.empty()) {
    r.Problem("saving scores",
              problem + "; fix: let the door's user write the folder (chown or chmod u+w " + folder + ")",
              frame::kExitScoreNotSaved);
    return;
  }
  std::string lock = folder + "/SYSOP.LCK";
  struct stat st {};
  if (lstat(lock.c_str(), &st) == 0 &&
      (!S_ISREG(st.st_mode) || faccessat(AT_FDCWD, lock.c_str(), W_OK, AT_EACCESS) != 0)) {
    r.Problem("saving scores",
              lock + ": not a file this user may write; fix: remove it (the door makes a new one)",
              frame::kExitScoreNotSaved);
    return;
  }
  r.Ok("saving scores", folder + " can take SYSOP.DAT's new copy and its lock");
}

void CheckDropFileWrite(Report& r, const door::DropFileFormat& format, const std::string& dropFile) {
  if (!format.write) {
    r.Ok("drop file write-back", std::string(format.boardType) + " is read only; no board reads it back");
    return;
  }
  std::string folder = FolderOf(files::ResolvePath(Trimmed(dropFile)));
  if (std::string problem = FolderWriteProblem(folder); !problem.empty()) {
    r.Problem("drop file write-back",
              problem + "; fix: let the door's user write the drop file's folder (the board reads it back)",
              frame::kExitWriteBack);
    return;
  }
  r.Ok("drop file write-back", folder + " can take the drop file's new copy");
}

// A device, a descriptor the board hands over, or standard input/output.
void CheckLine(Report& r, const frame::DoorState& s, const door::DropFileRead& read, bool stdioNamed,
               const platform::Settings& settings) {
  // A local logon with a port the board opens for the door is the caller on that port.
  const bool connectBack = s.BaudRate == 1 && platform::IsConnectLineName(settings.LinePath(1));
  if (s.BaudRate == 1 && !connectBack) {
    r.Ok("caller's line",
         "a local logon: served on standard input/output when a board runs the door on a terminal or "
         "socket, else the local login");
    return;
  }
  const int comPort = connectBack ? 1 : s.ComPort;
  std::string port = "port " + std::to_string(comPort);
  std::string name = read.lineName;
  std::string source = "the drop file, line " + std::to_string(read.namedOn);
  if (name.empty()) {
    name = settings.LinePath(comPort);
    source = stdioNamed || name != "/dev/ttyS" + std::to_string(comPort - 1)
                 ? "SPLASH_COM" + std::to_string(comPort)
                 : "the default, SPLASH_COM" + std::to_string(comPort) + " unset";
  }
  if (platform::IsConnectLineName(name)) {
    platform::ConnectTarget target;
    if (!platform::ParseConnectLine(name, target))
      r.Problem("caller's line", port + " is " + name + " (" + source + "): fix: tcp:HOST:PORT",
                frame::kExitPort);
    else  // The board opens that port for the door's own run; a check started by hand has none.
      r.Ok("caller's line", port + ": connects to " + target.host + " port " + target.port + " (" + source +
                                "), opened by the board when it runs the door");
    return;
  }
  if (platform::IsStreamLineName(name)) {
    int fd = platform::StreamLineFd(name);
    if (fd < 0) {
      r.Problem("caller's line",
                port + " is " + name + " (" + source + "): not a line name; fix: fd:<number>",
                frame::kExitDropFile);
    } else if (name == "-") {
      r.Ok("caller's line", port + ": standard input/output (" + source + "), as the board hands it over");
    } else {
      // The board opens that descriptor for the door's own run; a check started by hand has none.
      r.Ok("caller's line", port + ": descriptor " + std::to_string(fd) + " (" + source +
                                "), handed over by the board when it runs the door");
    }
    return;
  }
  if (std::string problem = platform::DeviceLineProblem(name); !problem.empty()) {
    r.Problem("caller's line",
              port + " is " + name + " (" + source + "): " + problem + "; fix: SPLASH_COM" +
                  std::to_string(comPort) + "=the caller's device, - for standard input/output, or fd:<n>",
              frame::kExitPort);
    return;
  }
  r.Ok("caller's line", port + " is " + name + " (" + source + "), a terminal this user may open");
}

// A drop file lying in the game folder (a copied sample) is read by any wrapper that changes
// into the folder with a relative drop-file path.
void CheckStrayDropFiles(Report& r, const std::string& dropFile) {
  struct stat mine {};
  bool haveMine = !dropFile.empty() && stat(files::ResolvePath(Trimmed(dropFile)).c_str(), &mine) == 0;
  DIR* dir = opendir(".");
  if (!dir) return;
  std::vector<std::string> stray;
  while (dirent* e = readdir(dir)) {
    std::string upper = text::UpperAscii(e->d_name);
    static constexpr std::array<std::string_view, 5> kNames = {"DOOR.SYS", "PCBOARD.SYS", "CALLINFO.BBS",
                                                               "DORINFO1.DEF", "DOOR32.SYS"};
    bool named = false;
    for (std::string_view n : kNames) named = named || upper == n;
    if (!named) continue;
    struct stat st {};
    if (stat(e->d_name, &st) != 0) continue;
    if (haveMine && st.st_dev == mine.st_dev && st.st_ino == mine.st_ino) continue;
    stray.push_back(e->d_name);
  }
  closedir(dir);
  for (const std::string& name : stray)
    r.Warn("game folder", name +
                              " is a drop file in the game folder (a sample?): a relative drop-file path "
                              "would read it; remove it");
}

void CheckLog(Report& r, const std::string& path) {
  if (path.empty()) {
    r.Ok("log", "the system log only (SPLASH_LOG unset)");
    return;
  }
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0) {
    if (std::string problem = FolderWriteProblem(FolderOf(path)); !problem.empty())
      r.Warn("log", "SPLASH_LOG=" + path + " cannot be created: " + problem +
                        " (the game runs, the log line is lost)");
    else
      r.Ok("log", "SPLASH_LOG=" + path + " will be created");
    return;
  }
  if (!S_ISREG(st.st_mode)) {
    r.Warn("log", "SPLASH_LOG=" + path + " is not a plain file; the door will not write it (name a file)");
    return;
  }
  if (faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) {
    r.Warn("log", "SPLASH_LOG=" + path + ": " + Reason(errno) + " (the game runs, the log lines are lost)");
    return;
  }
  r.Ok("log", "SPLASH_LOG=" + path + " can be appended to");
}

void CheckAttachFolder(Report& r, const std::string& setting) {
  std::string folder = setting.empty() ? "." : setting;
  std::string named = setting.empty() ? "the game folder" : "SPLASH_ATTACH_DIR=" + setting;
  if (std::string problem = FolderWriteProblem(folder); !problem.empty()) {
    r.Warn("attach folder", named + ": " + problem + "; splash-attach cannot reach the door");
    return;
  }
  if (OthersMayWrite(folder)) {
    r.Warn("attach folder", named +
                                " can be written by every user: another user may take the socket's name "
                                "(set SPLASH_ATTACH_DIR to a folder of the door's own)");
    return;
  }
  r.Ok("attach folder", named + " takes the door's splash-attach socket");
}

}  // namespace

int CheckNode(const std::string& commandLine, const platform::Settings& settings, std::string& out) {
  Report r(out);
  frame::DoorState s;
  door::DropFileFields own;
  door::CommandLineRead command = door::ReadCommandLine(s, own, commandLine);
  if (command.status != 0) {
    r.Problem("configuration file", command.problem, command.status);
  } else {
    r.Ok("configuration file", Trimmed(command.configName) + ": board \"" + s.BoardName + "\", sysop " +
                                   own.SysopFirstName + " " + own.SysopLastName);
  }

  bool ansi = false;
  const door::DropFileFormat* format = command.status == 0 ? door::FormatOf(own.BoardType) : nullptr;
  if (command.status == 0 && own.BoardType == "LOCAL") {
    r.Ok("drop file", "none: LOCAL is the sysop alone at the keyboard (it needs a terminal)");
    ansi = true;
  } else if (format) {
    if (!files::FileExists(own.DropFilePath)) {
      r.Problem("drop file",
                "Could not find ( " + own.DropFilePath +
                    " )! fix: line 1 of the configuration file or DROPFILE= "
                    "must name the file the board writes for this node",
                frame::kExitDropFile);
    } else {
      door::LineFacts facts;
      facts.stdioNamed = settings.LinePath(1) == "-";
      facts.lineNamed = settings.lines.contains(1);
      std::string problem;
      door::DropFileRead read = door::ReadAndParseDropFile(*format, s, own, facts, problem, false);
      if (!problem.empty()) {
        r.Problem("drop file", problem, frame::kExitDropFile);
      } else {
        r.Ok("drop file", own.DropFilePath + ": " + format->boardType + " format, caller " + s.UserName +
                              ", " + std::to_string(own.DropMinutesLeft) + " minutes, " +
                              (s.GraphicsMode == 1 ? "ANSI" : "plain text"));
        ansi = s.GraphicsMode == 1;
        CheckLine(r, s, read, facts.stdioNamed, settings);
        CheckDropFileWrite(r, *format, own.DropFilePath);
      }
    }
  }

  CheckDataFiles(r);
  CheckDisplayFiles(r, ansi);
  CheckScoreSave(r);
  CheckLog(r, settings.logFile);
  CheckAttachFolder(r, settings.attachDir);
  if (OthersMayWrite("."))
    r.Warn("game folder", "every user may write it and plant files the door reads (chmod o-w .)");
  CheckStrayDropFiles(r, format ? own.DropFilePath : std::string());

  out += r.Status() == 0 ? "A session would run.\n"
                         : "A session would end with status " + std::to_string(r.Status()) + ".\n";
  return r.Status();
}

}  // namespace game
