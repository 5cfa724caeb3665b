// Any byte stream, cut anywhere, leaves both windows' cursors inside their bounds and the
// cells of the other window untouched; printed while nobody watches (queued, the unseen part
// dropped) it leaves exactly what printing at once leaves.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "console/windows.h"

namespace {
// The two windows exist: a call that fails is a fault worth a crash report.
void Ok(int rc) {
  if (rc != 0) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  platform::VideoBuffer video;
  console::Windows w{video};
  Ok(console::WinDefine(w, 1, 0, 1, 1, 23, 80));
  Ok(console::WinAnsiOn(w, 1));
  Ok(console::WinDefine(w, 2, 0, 24, 1, 25, 80));
  Ok(console::WinAnsiOn(w, 2));
  std::string_view all(reinterpret_cast<const char*>(data), size);
  // The first byte chooses where the stream is cut, as serial reads would.
  size_t step = size ? (data[0] % 16) + 1 : 1;
  platform::VideoBuffer laterVideo;
  console::Windows later{laterVideo};
  Ok(console::WinDefine(later, 1, 0, 1, 1, 23, 80));
  Ok(console::WinAnsiOn(later, 1));
  Ok(console::WinDefine(later, 2, 0, 24, 1, 25, 80));
  if (!console::WinDeferPrints(later, 1)) std::abort();
  later.deferred.compactAt = 64 + step * 97;
  for (size_t at = 0; at < all.size(); at += step) {
    Ok(console::WinPrint(w, 1, all.substr(at, step)));
    Ok(console::WinPrint(later, 1, all.substr(at, step)));
  }
  console::WinStopDeferring(later);
  const console::Window &a = w.win[1], &b = later.win[1];
  if (!video.SameCells(laterVideo) || a.row != b.row || a.col != b.col || a.attribute != b.attribute ||
      a.wordWrap != b.wordWrap || a.parser.state != b.parser.state ||
      a.parser.savedRow != b.parser.savedRow || a.parser.savedCol != b.parser.savedCol ||
      video.cursorRow != laterVideo.cursorRow || video.cursorCol != laterVideo.cursorCol)
    std::abort();
  for (int r = 24; r <= 25; ++r)
    for (int c = 1; c <= 80; ++c)
      if (!(video.At(r, c) == platform::Cell{})) std::abort();
  Ok(console::WinPrint(w, 2, all));
  for (int win = 1; win <= 2; ++win) {
    const auto& x = w.win[static_cast<size_t>(win)];
    if (x.row < x.top || x.row > x.bottom || x.col < x.left || x.col > x.right) std::abort();
  }
  return 0;
}
