// The 80x25 text screen: character and attribute per cell, as text-mode video memory holds it.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace platform {

constexpr int kScreenRows = 25;
constexpr int kScreenCols = 80;
constexpr size_t kScreenCells = static_cast<size_t>(kScreenRows * kScreenCols);

struct Cell {
  uint8_t ch = ' ';
  uint8_t attr = 7;
  bool operator==(const Cell&) const = default;
};

using ScreenCells = std::array<Cell, kScreenCells>;

// Rows are kept in any order: row r of the screen is stored at rowAt[r - 1], so a scroll turns
// the order of a few row numbers instead of moving the cells of every row it keeps. Read the
// screen through At, Row, CellAt or Screen, never through the store.
struct VideoBuffer {
  ScreenCells store{};
  std::array<uint8_t, kScreenRows> rowAt = [] {
    std::array<uint8_t, kScreenRows> a{};
    for (int r = 0; r < kScreenRows; ++r) a[static_cast<size_t>(r)] = static_cast<uint8_t>(r);
    return a;
  }();
  int cursorRow = 1;  // screen coordinates counted from 1
  int cursorCol = 1;
  bool cursorVisible = true;
  uint64_t generation = 0;  // bumped on every change, so presenters can skip idle refreshes

  Cell* Row(int row) {
    return &store[static_cast<size_t>(rowAt[static_cast<size_t>(row - 1)]) * kScreenCols];
  }
  const Cell* Row(int row) const {
    return &store[static_cast<size_t>(rowAt[static_cast<size_t>(row - 1)]) * kScreenCols];
  }
  Cell& At(int row, int col) { return Row(row)[col - 1]; }
  const Cell& At(int row, int col) const { return Row(row)[col - 1]; }
  // Cell i in reading order (row by row from the top left), as the screen's memory image counts.
  Cell& CellAt(size_t i) { return Row(static_cast<int>(i / kScreenCols) + 1)[i % kScreenCols]; }
  const Cell& CellAt(size_t i) const { return Row(static_cast<int>(i / kScreenCols) + 1)[i % kScreenCols]; }

  // The whole screen in reading order, and back.
  ScreenCells Screen() const;
  void SetScreen(const ScreenCells& cells);
  void Fill(Cell c) { store.fill(c); }
  bool SameCells(const VideoBuffer& other) const;

  // Rows top..bottom move up one; the old top row's cells become the new bottom row, returned
  // (its cells are stale: the caller blanks them).
  Cell* RotateUp(int top, int bottom);

  // Row as text (NUL shown as blank) and as attributes; for tests and diagnostics.
  std::string RowText(int row) const;
  std::string RowAttrs(int row) const;
};

}  // namespace platform
