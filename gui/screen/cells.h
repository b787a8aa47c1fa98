// Direct access to the screen's cells in video memory, clipped to the screen: a cell outside it
// is never read or written (reads answer a blank). Coordinates are screen columns and rows
// counted from 1. Used by every piece that writes video memory straight, without the cursor.
#pragma once
#include <algorithm>
#include <cstdint>
#include <string_view>

#include "gui/gui.h"

namespace gui::cells {

constexpr uint8_t kBlank = 0x20;
constexpr uint8_t kBlankAttr = 0x07;

// The rows and columns that video memory really holds (the screen size, never beyond it).
inline int Rows(const Gui& g) {
  return std::clamp(g.state.screen_rows, 0,
                    std::min(g.pc.video_memory().rows(), pc::VideoMemory::kMaxRows));
}
inline int Cols(const Gui& g) { return std::clamp(g.state.screen_cols, 0, pc::VideoMemory::kCols); }
inline bool OnScreen(const Gui& g, int col, int row) {
  return col >= 1 && row >= 1 && col <= Cols(g) && row <= Rows(g);
}
inline uint8_t* Cell(Gui& g, int col, int row) {
  return g.pc.video_memory().data() + pc::VideoMemory::Offset(row - 1, col - 1);
}

inline uint8_t CharAt(const Gui& g, int col, int row) {
  return OnScreen(g, col, row) ? g.pc.video_memory().Char(row - 1, col - 1) : kBlank;
}
inline uint8_t AttrAt(const Gui& g, int col, int row) {
  return OnScreen(g, col, row) ? g.pc.video_memory().Attr(row - 1, col - 1) : kBlankAttr;
}

inline void Put(Gui& g, int col, int row, uint8_t ch, uint8_t attr) {
  if (!OnScreen(g, col, row)) return;
  uint8_t* c = Cell(g, col, row);
  c[0] = ch;
  c[1] = attr;
  g.pc.video_memory().Touch();
}
inline void PutAttr(Gui& g, int col, int row, uint8_t attr) {
  if (!OnScreen(g, col, row)) return;
  Cell(g, col, row)[1] = attr;
  g.pc.video_memory().Touch();
}

// Writes text from (col, row) to the right, dropping what lies outside the screen and, when
// max_col is given, beyond that column.
inline void PutText(Gui& g, int col, int row, std::string_view text, uint8_t attr,
                    int max_col = 1 << 20) {
  if (row < 1 || row > Rows(g) || col > Cols(g)) return;
  const int64_t last = std::min(Cols(g), max_col);
  // Cells left of the screen are skipped without walking through them.
  const int64_t first = std::max<int64_t>(0, 1 - int64_t{col});
  const int64_t end = std::min<int64_t>(static_cast<int64_t>(text.size()), last - col + 1);
  if (end > first) {
    uint8_t* cell = Cell(g, col + static_cast<int>(first), row);
    for (int64_t i = first; i < end; ++i) {
      *cell++ = static_cast<uint8_t>(text[static_cast<size_t>(i)]);
      *cell++ = attr;
    }
  }
  g.pc.video_memory().Touch();
}

// Fills the rectangle (clipped) with one character and attribute.
inline void Fill(Gui& g, int x1, int y1, int x2, int y2, uint8_t ch, uint8_t attr) {
  x1 = std::max(x1, 1);
  y1 = std::max(y1, 1);
  x2 = std::min(x2, Cols(g));
  y2 = std::min(y2, Rows(g));
  for (int r = y1; r <= y2; ++r) {
    for (int c = x1; c <= x2; ++c) {
      uint8_t* cell = Cell(g, c, r);
      cell[0] = ch;
      cell[1] = attr;
    }
  }
  g.pc.video_memory().Touch();
}

}  // namespace gui::cells
