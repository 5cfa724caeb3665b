#include "frame/exit_status.h"

#include "console/attribute.h"
#include "console/windows.h"
#include "frame/diagnostics.h"
#include "frame/door.h"

namespace frame {

void EndWithLines(Door& d, int status, std::initializer_list<EndLine> lines) {
  ProgramEnd end{status, ""};
  for (const EndLine& l : lines) {
    // The window keeps its own attribute for the first line when asked to.
    if (l.colour >= 0)
      (void)console::WinSetAttribute(d.win, d.st.CurrentWindow,
                                     console::LocalAttribute(l.colour, 0));  // window exists
    std::string shown(l.text);
    shown += "\r\n";
    (void)console::WinPrint(d.win, d.st.CurrentWindow, shown);  // the log and stderr keep the text
    Report(d, l.text);
    if (!end.message.empty()) end.message += '\n';
    end.message += l.text;
  }
  throw end;
}

void EndWithMessage(Door& d, int status, std::string_view message) {
  EndWithLines(d, status, {{message, 12}});
}

}  // namespace frame
