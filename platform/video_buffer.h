// The 80x25 text screen: character and attribute per cell, as text-mode video memory holds it.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace platform {

constexpr int kScreenRows = 25;
constexpr int kScreenCols = 80;

struct Cell {
  uint8_t ch = ' ';
  uint8_t attr = 7;
  bool operator==(const Cell&) const = default;
};

struct VideoBuffer {
  std::array<Cell, kScreenRows * kScreenCols> cells{};
  int cursorRow = 1;  // screen coordinates counted from 1
  int cursorCol = 1;
  bool cursorVisible = true;
  uint64_t generation = 0;  // bumped on every change, so presenters can skip idle refreshes

  Cell& At(int row, int col) { return cells[static_cast<size_t>((row - 1) * kScreenCols + (col - 1))]; }
  const Cell& At(int row, int col) const {
    return cells[static_cast<size_t>((row - 1) * kScreenCols + (col - 1))];
  }
  // Row as text (NUL shown as blank) and as attributes; for tests and diagnostics.
  std::string RowText(int row) const;
  std::string RowAttrs(int row) const;
};

}  // namespace platform
