#include "gamedata/game_data.h"

namespace gamedata {

bool FieldReader::AtEnd() const { return pos_ >= s_.size(); }
std::string FieldReader::Text() { pos_ = s_.size(); return ""; }
int16_t FieldReader::Number(bool* ok) { if (ok) *ok = false; pos_ = s_.size(); return 0; }
TextList LoadTextList(std::string_view, std::vector<LoadNote>*) { return {}; }
SysopList LoadSysopList(std::string_view, std::vector<LoadNote>*) { return {}; }
std::string WrittenField(std::string_view text) { return "\"" + std::string(text) + "\""; }
std::string WrittenSysopRecord(const SysopEntry&) { return ""; }
std::string WrittenTextRecord(const TextEntry&) { return ""; }
bool AddDunks(std::string_view, int, int, std::string*) { return true; }
bool AppendExpression(std::string_view, const TextEntry&, std::string*) { return true; }
std::vector<TextEntry> ListExpressions(std::string_view, bool*, bool*) { return {}; }
std::string LockPathFor(std::string_view dataPath) { return std::string(dataPath) + ".LCK"; }

}  // namespace gamedata
