#include "platform/video_buffer.h"

#include <algorithm>

namespace platform {

ScreenCells VideoBuffer::Screen() const {
  ScreenCells out;
  for (int r = 1; r <= kScreenRows; ++r)
    std::copy_n(Row(r), kScreenCols, &out[static_cast<size_t>((r - 1) * kScreenCols)]);
  return out;
}

void VideoBuffer::SetScreen(const ScreenCells& cells) {
  for (int r = 1; r <= kScreenRows; ++r)
    std::copy_n(&cells[static_cast<size_t>((r - 1) * kScreenCols)], kScreenCols, Row(r));
}

bool VideoBuffer::SameCells(const VideoBuffer& other) const {
  if (rowAt == other.rowAt) return store == other.store;
  for (int r = 1; r <= kScreenRows; ++r)
    if (!std::equal(Row(r), Row(r) + kScreenCols, other.Row(r))) return false;
  return true;
}

Cell* VideoBuffer::RotateUp(int top, int bottom) {
  auto first = rowAt.begin() + (top - 1);
  std::rotate(first, first + 1, rowAt.begin() + bottom);
  return Row(bottom);
}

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
