#include "editor/spledit.h"

namespace editor {

int RunSpledit(std::FILE*, std::FILE*, bool) { return 0; }

}  // namespace editor
