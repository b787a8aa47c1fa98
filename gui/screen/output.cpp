// The output area: text output into a rectangle of the screen (the current window's interior),
// with the BIOS cursor, wrapping at the right edge and scrolling inside the rectangle. Also the
// mouse pointer and cursor shape switches that every drawing operation uses.
#include <algorithm>

#include "gui/gui.h"
#include "gui/screen/cells.h"

namespace gui {

namespace {

bool AreaEmpty(const OutputArea& a) { return a.x2 < a.x1 || a.y2 < a.y1; }

// Moves the rows of the area up by one and blanks the last row in the text attribute.
void ScrollAreaUp(Gui& g) {
  const OutputArea& a = g.state.area;
  const size_t width = static_cast<size_t>(a.x2 - a.x1 + 1) * 2;
  for (int r = a.y1; r < a.y2; ++r) {
    std::copy_n(cells::Cell(g, a.x1, r + 1), width, cells::Cell(g, a.x1, r));
  }
  cells::Fill(g, a.x1, a.y2, a.x2, a.y2, cells::kBlank, g.state.text_attr);
}

// The cursor in screen cells (from 1), kept inside the area.
void CursorCell(Gui& g, int& col, int& row) {
  const pc::CursorInfo c = g.pc.video().GetCursor();
  const OutputArea& a = g.state.area;
  col = std::clamp(c.col + 1, a.x1, std::max(a.x1, a.x2));
  row = std::clamp(c.row + 1, a.y1, std::max(a.y1, a.y2));
}

void PlaceCursor(Gui& g, int col, int row) { g.pc.video().SetCursorPos(row - 1, col - 1); }

}  // namespace

void SetOutputArea(Gui& g, int x1, int y1, int x2, int y2) {
  OutputArea& a = g.state.area;
  a.x1 = std::max(x1, 1);
  a.y1 = std::max(y1, 1);
  a.x2 = std::min(x2, cells::Cols(g));
  a.y2 = std::min(y2, cells::Rows(g));
  // An area wholly off the screen stays empty: output into it is dropped.
  if (!AreaEmpty(a)) PlaceCursor(g, a.x1, a.y1);
}

void SetOutputToScreen(Gui& g) { SetOutputArea(g, 1, 1, g.state.screen_cols, g.state.screen_rows); }

void SetOutputToInterior(Gui& g, const WinRecord& win) {
  SetOutputArea(g, win.x1 + 1, win.y1 + 1, win.x2 - 1, win.y2 - 1);
}

void GotoXY(Gui& g, int x, int y) {
  const OutputArea& a = g.state.area;
  if (AreaEmpty(a)) return;
  // As the screen layer does: a position outside the area is ignored.
  if (x < 1 || y < 1 || x > a.x2 - a.x1 + 1 || y > a.y2 - a.y1 + 1) return;
  PlaceCursor(g, a.x1 + x - 1, a.y1 + y - 1);
}

int WhereX(Gui& g) {
  if (AreaEmpty(g.state.area)) return 1;
  int col = 0, row = 0;
  CursorCell(g, col, row);
  return col - g.state.area.x1 + 1;
}

int WhereY(Gui& g) {
  if (AreaEmpty(g.state.area)) return 1;
  int col = 0, row = 0;
  CursorCell(g, col, row);
  return row - g.state.area.y1 + 1;
}

void WriteText(Gui& g, std::string_view text) {
  const OutputArea& a = g.state.area;
  if (AreaEmpty(a) || text.empty()) return;
  int col = 0, row = 0;
  CursorCell(g, col, row);
  for (const char c : text) {
    const auto ch = static_cast<uint8_t>(c);
    switch (ch) {
      case 7:
        g.pc.speaker().Beep(800, 100);
        continue;
      case 8:
        if (col > a.x1) --col;
        continue;
      case 13:
        col = a.x1;
        continue;
      case 10:
        break;
      default:
        cells::Put(g, col, row, ch, g.state.text_attr);
        if (++col <= a.x2) continue;
        col = a.x1;  // wrap at the right edge
        break;
    }
    // A new line: down one row, scrolling the area at its bottom.
    if (row < a.y2) {
      ++row;
    } else {
      ScrollAreaUp(g);
    }
  }
  PlaceCursor(g, col, row);
}

void WriteLine(Gui& g, std::string_view text) {
  WriteText(g, text);
  WriteText(g, "\r\n");
}

void ClearArea(Gui& g) {
  const OutputArea& a = g.state.area;
  if (AreaEmpty(a)) return;
  cells::Fill(g, a.x1, a.y1, a.x2, a.y2, cells::kBlank, g.state.text_attr);
  PlaceCursor(g, a.x1, a.y1);
}

void ClearToEol(Gui& g) {
  const OutputArea& a = g.state.area;
  if (AreaEmpty(a)) return;
  int col = 0, row = 0;
  CursorCell(g, col, row);
  cells::Fill(g, col, row, a.x2, row, cells::kBlank, g.state.text_attr);
}

void MouseShow(Gui& g) {
  if (!g.state.options.mouse) return;
  g.pc.mouse().Show();
  g.state.pointer_visible = true;
}

void MouseHide(Gui& g) {
  if (!g.state.options.mouse) return;
  g.pc.mouse().Hide();
  g.state.pointer_visible = false;
}

void CursorOn(Gui& g) {
  g.pc.video().SetCursorShape(0x0607);
  g.state.cursor_visible = true;
}

void CursorOff(Gui& g) {
  g.pc.video().SetCursorShape(0x2000);
  g.state.cursor_visible = false;
}

}  // namespace gui
