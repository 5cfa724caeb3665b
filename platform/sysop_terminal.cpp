#include "platform/sysop_terminal.h"

namespace platform {
namespace {
class Headless : public SysopTerminal {
 public:
  void Present(const VideoBuffer&) override {}
  std::string LocalKey() override { return ""; }
  int KeyFd() const override { return -1; }
  void Bell() override {}
  int RunShell() override { return -1; }
  bool Attached() const override { return false; }
};
}  // namespace

std::unique_ptr<SysopTerminal> HeadlessTerminal() { return std::make_unique<Headless>(); }
std::unique_ptr<SysopTerminal> OpenSysopTerminal(int) { return HeadlessTerminal(); }

}  // namespace platform
