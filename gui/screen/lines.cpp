// The title line (top row), hint line (row above the last) and status line (last row), and
// the foot line inside the current window. All are written straight into video memory: they
// never move the cursor and never scroll.
#include <algorithm>
#include <string>

#include "gui/gui.h"
#include "gui/screen/cells.h"
#include "gui/screen/screen_rows.h"

namespace gui {

namespace {

constexpr char kDiamond = 0x04;

// The lead character, then either the bar widened to blanks so that the part after it ends one
// cell before the right edge (and a blank after it), or blanks up to the screen width.
std::string ScreenLine(std::string_view text, char lead, int cols) {
  std::string line(1, lead);
  line += LongText(text).view();
  const size_t width = static_cast<size_t>(std::max(cols, 1));
  const size_t bar = line.find('|');
  if (bar != std::string::npos) {
    line.erase(bar, 1);
    if (line.size() < width - 1) line.insert(bar, width - 1 - line.size(), ' ');
    line += ' ';
  } else if (line.size() < width) {
    line.append(width - line.size(), ' ');
  }
  return line;
}

void RestoreRow(Gui& g, int row, const std::array<uint8_t, 160>& saved) {
  PushWinState(g);
  MouseHide(g);
  if (row >= 1 && row <= cells::Rows(g)) {
    std::copy_n(saved.data(), static_cast<size_t>(cells::Cols(g)) * 2, cells::Cell(g, 1, row));
    g.pc.video_memory().Touch();
  }
  MouseShow(g);
  PopWinState(g);
}

void BottomLine(Gui& g, int row, std::string_view text, int fore, int back,
                const std::array<uint8_t, 160>& saved) {
  if (text.empty()) {
    RestoreRow(g, row, saved);
    return;
  }
  MouseHide(g);
  cells::PutText(g, 1, row, ScreenLine(text, ' ', g.state.screen_cols), MapAttr(g, fore, back));
  MouseShow(g);
}

void SaveRow(Gui& g, int row, std::array<uint8_t, 160>& saved) {
  for (int c = 1; c <= 80; ++c) {
    saved[static_cast<size_t>(c - 1) * 2] = cells::CharAt(g, c, row);
    saved[static_cast<size_t>(c - 1) * 2 + 1] = cells::AttrAt(g, c, row);
  }
}

}  // namespace

void SaveBottomRows(Gui& g) {
  SaveRow(g, g.state.screen_rows, g.state.saved_status_row);
  SaveRow(g, g.state.screen_rows - 1, g.state.saved_hint_row);
}

void TitleLine(Gui& g, std::string_view text, int fore, int back) {
  g.state.title_fore = fore;
  g.state.title_back = back;
  MouseHide(g);
  cells::PutText(g, 1, 1, ScreenLine(text, kDiamond, g.state.screen_cols), MapAttr(g, fore, back));
  MouseShow(g);
}

void StatusLine(Gui& g, std::string_view text, int fore, int back) {
  BottomLine(g, g.state.screen_rows, text, fore, back, g.state.saved_status_row);
}

void HintLine(Gui& g, std::string_view text, int fore, int back) {
  BottomLine(g, g.state.screen_rows - 1, text, fore, back, g.state.saved_hint_row);
}

void WinFootLine(Gui& g, std::string_view text_in, int fore, int back) {
  if (text_in.empty() || g.state.current_slot < 1) return;
  const WinRecord& w = g.windows.at(g.state.current_slot);
  if (w.y2 - w.y1 < 2 || w.x2 - w.x1 < 2) return;  // no interior row to write into
  const int inner = w.x2 - w.x1 - 1;               // interior width
  const size_t fill_to = static_cast<size_t>(std::max(inner - 2, 0));  // w - 1
  std::string text(LongText(text_in).view());
  const size_t bar = text.find('|');
  if (bar != std::string::npos) {
    text.erase(bar, 1);
    if (text.size() < fill_to) text.insert(bar, fill_to - text.size(), ' ');
  }
  std::string line = " " + text;
  if (line.size() < static_cast<size_t>(std::max(inner, 0)))
    line.append(static_cast<size_t>(inner) - line.size(), ' ');
  MouseHide(g);
  cells::PutText(g, w.x1 + 1, w.y2 - 1, line, MapAttr(g, fore, back), w.x2 - 1);
  MouseShow(g);
}

}  // namespace gui
