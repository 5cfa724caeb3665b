// The two writes of the game data: a game's hits into SYSOP.DAT and SPLEDIT's new expression.
#include <string>

#include "files/append.h"
#include "files/lock.h"
#include "files/paths.h"
#include "files/read.h"
#include "files/replace.h"
#include "gamedata/game_data.h"

namespace gamedata {

namespace {

// Where a data file really is: SYSOP.DAT may be the sysop's link to a file several boards
// share, and then the lock must sit beside that file for all of them to meet there.
bool RealPath(std::string_view path, std::string& real, std::string* error) {
  return files::FollowLinks(files::ResolvePath(path), real, error);
}

}  // namespace

std::string LockPathFor(std::string_view dataPath) {
  return files::JoinPath(files::FolderPart(dataPath), "SYSOP.LCK");
}

bool AddDunks(std::string_view path, int slot, int hits, std::string* error, SysopList* saved,
              files::MonotonicClock& clock) {
  if (slot < 1 || slot > kSlots) {
    if (error) *error = "slot " + std::to_string(slot) + " is not 1 to 10";
    return false;
  }
  std::string real;
  if (!RealPath(path, real, error)) return false;
  files::FileLock lock(LockPathFor(real), 10000, real, clock);
  if (!lock.Held()) {
    if (error) *error = lock.Error();
    return false;
  }
  // Every save holds the lock while its temporary file exists: any left now are a dead save's.
  files::RemoveStaleTemporaries(real);
  std::string bytes;
  bool missing = false;
  // Unreadable data is never replaced by empty slots.
  if (!files::ReadWholeFile(real, bytes, error, &missing)) return false;
  SysopList list = ParseSysopList(bytes);
  SysopEntry& e = list[static_cast<size_t>(slot - 1)];
  int sum = e.count + hits;
  e.count = static_cast<int16_t>(sum > kMaxCount ? kMaxCount : sum < -32768 ? -32768 : sum);
  if (!files::AtomicReplace(real, WrittenSysopFile(list), error)) return false;
  if (saved) *saved = list;
  return true;
}

bool AppendExpression(std::string_view path, const TextEntry& e, std::string* error) {
  std::string real;
  if (!RealPath(path, real, error)) return false;
  files::FileLock lock(LockPathFor(real), 10000, real);
  if (!lock.Held()) {
    if (error) *error = lock.Error();
    return false;
  }
  return files::AppendRecord(real, WrittenTextRecord(e), error);
}

}  // namespace gamedata
