// Window shadows (two cells right of the frame and one row below it, attributes only) and the
// junction marks drawn into the current window's frame.
#include <algorithm>

#include "gui/gui.h"
#include "gui/screen/cells.h"

namespace gui {

namespace {

constexpr uint8_t kShadowBlack = 0x00;
constexpr uint8_t kShadowGrey = 0x08;

bool ShadeOrBlock(uint8_t ch) {
  return ch == 0xB0 || ch == 0xB1 || ch == 0xB2 || ch == 0xDB || ch == 0xDC || ch == 0xDF;
}

// Shadow cells are indexed by screen column (bottom row) and screen row (right columns), so the
// saves stay inside their arrays whatever the window's coordinates; cells off the screen are
// skipped both when drawing and when removing.
template <class Visit>
void ForShadowCells(Gui& g, const WinRecord& w, Visit visit) {
  if (w.x2 < w.x1 || w.y2 < w.y1) return;  // an inverted window has no shadow
  const int row = w.y2 + 1;
  if (row >= 1 && row <= cells::Rows(g)) {
    for (int c = std::max(w.x1 + 2, 1); c <= std::min(w.x2 + 2, cells::Cols(g)); ++c) {
      visit(c, row, 0, static_cast<size_t>(c - 1));
    }
  }
  for (int r = std::max(w.y1 + 1, 1); r <= std::min(w.y2, cells::Rows(g)); ++r) {
    for (int k = 1; k <= 2; ++k) {
      const int c = w.x2 + k;
      if (c >= 1 && c <= cells::Cols(g)) visit(c, r, k, static_cast<size_t>(r - 1));
    }
  }
}

uint8_t& SaveSlot(WinRecord& w, int part, size_t index) {
  if (part == 0) return w.shadow_bottom[index];
  return part == 1 ? w.shadow_right1[index] : w.shadow_right2[index];
}

}  // namespace

void DrawShadow(Gui& g, WinRecord& w) {
  ForShadowCells(g, w, [&](int c, int r, int part, size_t index) {
    const uint8_t old = cells::AttrAt(g, c, r);
    SaveSlot(w, part, index) = old;
    uint8_t attr = kShadowGrey;
    if (part == 2) {
      // The second column looks at the character beside it, and at its own old colour.
      if (ShadeOrBlock(cells::CharAt(g, c - 1, r)) || (old & 0x07) == 0) attr = kShadowBlack;
    } else if (ShadeOrBlock(cells::CharAt(g, c, r))) {
      attr = kShadowBlack;
    }
    cells::PutAttr(g, c, r, attr);
  });
}

void RemoveShadow(Gui& g, WinRecord& w) {
  ForShadowCells(g, w, [&](int c, int r, int part, size_t index) {
    cells::PutAttr(g, c, r, SaveSlot(w, part, index));
  });
}

void SetMark(Gui& g, int slot, int kind, int position) {
  if (g.state.current_slot < 1 || slot < 1 || slot > kMarkSlots) return;
  WinRecord& w = g.windows.at(g.state.current_slot);
  const bool on_side = kind == 1 || kind == 2 || kind == 11 || kind == 12;
  const int extent = on_side ? w.y2 - w.y1 + 1 : w.x2 - w.x1 + 1;
  if (position < 0) position = extent + position + 1;
  // A position outside the frame is kept as 0 and never drawn.
  if (position < 1 || position > 255) position = 0;
  w.marks[static_cast<size_t>(slot - 1)] =
      Mark{static_cast<uint8_t>(kind), static_cast<uint8_t>(position)};
}

void DrawMarks(Gui& g) {
  if (g.state.current_slot < 1) return;
  const WinRecord& w = g.windows.at(g.state.current_slot);
  const BorderSet& set =
      g.borders[static_cast<size_t>(std::clamp(g.state.options.border, 1, kBorderSets) - 1)];
  const int fore = g.state.options.no_active ? w.border_fore : kWhite;
  const uint8_t attr = MapAttr(g, fore, w.border_back & 7);
  MouseHide(g);
  for (const Mark& m : w.marks) {
    if (m.kind == 0 || m.position == 0) continue;
    const int p = m.position;
    int col = 0, row = 0, item = 0;
    switch (m.kind) {
      case 1:
      case 11:
        col = w.x1;
        row = w.y1 + p - 1;
        item = m.kind == 1 ? 11 : 15;
        break;
      case 2:
      case 12:
        col = w.x2;
        row = w.y1 + p - 1;
        item = m.kind == 2 ? 12 : 16;
        break;
      case 3:
      case 13:
        col = w.x1 + p - 1;
        row = w.y2;
        item = m.kind == 3 ? 13 : 17;
        break;
      case 4:
      case 14:
        col = w.x1 + p - 1;
        row = w.y1;
        item = m.kind == 4 ? 14 : 18;
        break;
      default:
        continue;
    }
    // Only inside the frame rectangle.
    if (col < w.x1 || col > w.x2 || row < w.y1 || row > w.y2) continue;
    cells::Put(g, col, row, set[static_cast<size_t>(item - 1)], attr);
  }
  MouseShow(g);
}

}  // namespace gui
