// Small output operations inside the current window (or on the screen when there is none):
// centred text, divider lines, and text written at a position without moving the cursor.
#include <algorithm>
#include <string>

#include "gui/gui.h"
#include "gui/screen/cells.h"

namespace gui {

namespace {

const WinRecord* Current(Gui& g) {
  return g.state.current_slot > 0 ? &g.windows.at(g.state.current_slot) : nullptr;
}

uint8_t BorderItem(const Gui& g, int item) {
  const int set = std::clamp(g.state.options.border, 1, kBorderSets);
  return g.borders[static_cast<size_t>(set - 1)][static_cast<size_t>(item - 1)];
}

}  // namespace

void CenterText(Gui& g, std::string_view text) {
  const WinRecord* w = Current(g);
  const int half = static_cast<int>(text.size()) / 2;
  const int col = (w == nullptr ? g.state.screen_cols / 2 : (w->x2 - w->x1) / 2) - half;
  // A text wider than the area starts at its first column.
  GotoXY(g, std::max(col, 1), WhereY(g));
  WriteText(g, text);
}

void CenterLine(Gui& g, std::string_view text) {
  CenterText(g, text);
  WriteLine(g);
}

// Divider lines are written straight into the output area's cells, so a line on the last row
// of the area never scrolls it; the cursor does not move.
void HLine(Gui& g, int row, int style) {
  if (style < 1 || style > 2) return;
  const OutputArea& a = g.state.area;
  const WinRecord* w = Current(g);
  const int width = w == nullptr ? g.state.screen_cols - 1 : w->x2 - w->x1 - 1;
  if (row < 1 || row > a.y2 - a.y1 + 1 || width <= 0) return;
  const int screen_row = a.y1 + row - 1;
  MouseHide(g);
  cells::PutText(
      g, a.x1, screen_row,
      std::string(static_cast<size_t>(width), static_cast<char>(BorderItem(g, 18 + style))),
      g.state.text_attr, a.x2);
  MouseShow(g);
}

void VLine(Gui& g, int column, int style) {
  if (style < 1 || style > 2) return;
  const OutputArea& a = g.state.area;
  const WinRecord* w = Current(g);
  const int height = w == nullptr ? g.state.screen_rows - 1 : w->y2 - w->y1 - 1;
  if (column < 1 || column > a.x2 - a.x1 + 1) return;
  const int screen_col = a.x1 + column - 1;
  MouseHide(g);
  const uint8_t ch = BorderItem(g, 20 + style);
  for (int r = 0; r < height && a.y1 + r <= a.y2; ++r) {
    cells::Put(g, screen_col, a.y1 + r, ch, g.state.text_attr);
  }
  MouseShow(g);
}

void WriteAbs(Gui& g, int column, int row, int fore, int back, std::string_view text) {
  MouseHide(g);
  cells::PutText(g, column, row, text.substr(0, LongText::kMax), MapAttr(g, fore, back));
  MouseShow(g);
}

void WriteAt(Gui& g, int column, int row, int fore, int back, std::string_view text) {
  if (const WinRecord* w = Current(g)) {
    // Far-off positions stay far off the screen without overflowing.
    column = std::clamp(column, -1000, 1000) + w->x1;
    row = std::clamp(row, -1000, 1000) + w->y1;
  }
  WriteAbs(g, column, row, fore, back, text);
}

}  // namespace gui
