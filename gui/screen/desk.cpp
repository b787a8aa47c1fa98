// The desktop behind all windows, the clock and the memory line on the top row.
#include <cstdio>
#include <string>

#include "gui/gui.h"
#include "gui/screen/cells.h"
#include "gui/screen/screen_rows.h"

namespace gui {

void PaintDesk(Gui& g, std::string_view pattern_in, int fore, int back) {
  GuiState& s = g.state;
  if (s.options.keep_screen) return;
  MouseHide(g);
  const NameText pattern(pattern_in);
  s.desk_pattern = pattern;
  s.desk_fore = fore;
  s.desk_back = back;
  SetOutputToScreen(g);
  ClearArea(g);
  const size_t cols = static_cast<size_t>(cells::Cols(g));
  // An empty pattern paints blanks (repeating nothing would never reach the screen width).
  const std::string unit = pattern.empty() ? std::string(" ") : pattern.str();
  std::string line;
  while (line.size() < cols) line += unit;
  line.resize(cols);
  const uint8_t attr = MapAttr(g, fore, back & 7);
  const int rows = cells::Rows(g);
  // From the middle outwards: one row up and one row down per step.
  int up = rows / 2;
  int down = rows / 2 + 1;
  while (up >= 1 || down < rows) {
    if (up >= 1) cells::PutText(g, 1, up--, line, attr);
    if (down < rows) cells::PutText(g, 1, down++, line, attr);
  }
  // The last row: one cell short, the last cell copied from above, so that nothing scrolls.
  if (rows >= 1) {
    cells::PutText(g, 1, rows, std::string_view(line).substr(0, cols - 1), attr);
    const int last = static_cast<int>(cols);
    cells::Put(g, last, rows, cells::CharAt(g, last, rows - 1), cells::AttrAt(g, last, rows - 1));
  }
  SaveBottomRows(g);
  MouseShow(g);
}

void ShowClock(Gui& g) {
  const GuiState& s = g.state;
  if (!s.options.clock) return;
  const pc::DosTime t = g.pc.clock().Time();
  const pc::DosDate d = g.pc.clock().Date();
  // 12-hour time: midnight and noon show 12; the afternoon is PM from noon on.
  const int hour = t.hour % 12 == 0 ? 12 : t.hour % 12;
  char time_text[16];
  std::snprintf(time_text, sizeof time_text, "%2d:%02d:%02d %s", hour, t.minute % 60, t.second % 60,
                t.hour >= 12 ? "PM" : "AM");
  char date_text[16];
  std::snprintf(date_text, sizeof date_text, "%2d/%02d/%02d", d.month % 100, d.day % 100,
                d.year % 100);
  const uint8_t attr = MapAttr(g, s.title_fore, s.title_back);
  MouseHide(g);
  cells::PutText(g, s.screen_cols - 11, 1, time_text, attr);
  cells::PutText(g, s.screen_cols - 27, 1, date_text, attr);
  MouseShow(g);
}

void ShowMem(Gui& g) {
  const std::string text = " MEM: " + std::to_string(g.pc.heap().MemAvail()) + "-" +
                           std::to_string(g.pc.heap().MaxAvail()) + "   ";
  MouseHide(g);
  cells::PutText(g, 1, 1, text, MapAttr(g, kBlack, kWhite & 7));
  MouseShow(g);
}

}  // namespace gui
