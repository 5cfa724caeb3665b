// Any bytes as a game data file: loading never fails, and what the save writes reads back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "gamedata/game_data.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  gamedata::SysopList list = gamedata::ParseSysopList(bytes);
  gamedata::ParseTextList(bytes);
  // Texts with line ends or ^Z cannot survive a round trip in any record format; skip those.
  for (const auto& e : list)
    for (const std::string* t : {&e.number, &e.first, &e.second})
      if (t->find_first_of("\r\n\x1a") != std::string::npos) return 0;
  gamedata::SysopList back = gamedata::ParseSysopList(gamedata::WrittenSysopFile(list));
  for (size_t i = 0; i < list.size(); ++i) {
    gamedata::SysopEntry want = list[i];
    for (std::string* t : {&want.number, &want.first, &want.second})
      for (char& c : *t)
        if (c == '"') c = '\'';
    if (!(back[i] == want)) std::abort();
  }
  return 0;
}
