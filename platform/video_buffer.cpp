#include "platform/video_buffer.h"

namespace platform {

std::string VideoBuffer::RowText(int row) const {
  std::string s;
  for (int c = 1; c <= kScreenCols; ++c) {
    uint8_t ch = At(row, c).ch;
    s.push_back(ch == 0 ? ' ' : static_cast<char>(ch));
  }
  return s;
}

std::string VideoBuffer::RowAttrs(int row) const {
  std::string s;
  for (int c = 1; c <= kScreenCols; ++c) s.push_back(static_cast<char>(At(row, c).attr));
  return s;
}

}  // namespace platform
