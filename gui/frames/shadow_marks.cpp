// Window shadows (two cells right of the frame and one row below it, attributes
// only) and the junction marks drawn into the current window's frame.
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

// Shadow cells are indexed by screen column (bottom row) and screen row (right
// columns), so the saves stay inside their arrays whatever the window's
// coordinates; cells off the screen are skipped both when drawing and when
// removing.
template <class Visit>
void ForShadowCells(Gui &g, const WinRecord &w, Visit visit) {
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

uint8_t &SaveSlot(WinRecord &w, int part, size_t index) {
  if (part == 0) return w.shadow_bottom[index];
  return part == 1 ? w.shadow_right1[index] : w.shadow_right2[index];
}

enum class MarkEdge { kLeft, kRight, kBottom, kTop };

// Where each mark kind sits and the border item that draws it: 1-4 single-line
// junctions, 11-14 the same for double lines.
struct MarkPlace {
  int kind = 0;
  MarkEdge edge = MarkEdge::kLeft;
  int item = 0;
};
constexpr MarkPlace kMarkPlaces[] = {
    {1, MarkEdge::kLeft, 11},    {2, MarkEdge::kRight, 12}, {3, MarkEdge::kBottom, 13},
    {4, MarkEdge::kTop, 14},     {11, MarkEdge::kLeft, 15}, {12, MarkEdge::kRight, 16},
    {13, MarkEdge::kBottom, 17}, {14, MarkEdge::kTop, 18},
};

const MarkPlace *PlaceOf(int kind) {
  for (const MarkPlace &place : kMarkPlaces) {
    if (place.kind == kind) return &place;
  }
  return nullptr;
}

}  // namespace

// A shadow is drawn and removed at most once each: drawing it twice would save the shadow's
// own attributes as what lies under it, and removing one that is not shown would write old
// attributes over cells that have changed since (another window, a moved frame).
void DrawShadow(Gui &g, WinRecord &w) {
  if (w.shadow_shown) return;
  w.shadow_shown = true;
  ForShadowCells(g, w, [&](int c, int r, int part, size_t index) {
    const uint8_t old = cells::AttrAt(g, c, r);
    SaveSlot(w, part, index) = old;
    uint8_t attr = kShadowGrey;
    if (part == 2) {
      // The second column looks at the character beside it, and at its own old
      // colour.
      if (ShadeOrBlock(cells::CharAt(g, c - 1, r)) || (old & 0x07) == 0) attr = kShadowBlack;
    } else if (ShadeOrBlock(cells::CharAt(g, c, r))) {
      attr = kShadowBlack;
    }
    cells::PutAttr(g, c, r, attr);
  });
}

void RemoveShadow(Gui &g, WinRecord &w) {
  if (!w.shadow_shown) return;
  w.shadow_shown = false;
  ForShadowCells(g, w, [&](int c, int r, int part, size_t index) {
    cells::PutAttr(g, c, r, SaveSlot(w, part, index));
  });
}

void SetMark(Gui &g, int slot, int kind, int position) {
  if (g.state.current_slot < 1 || slot < 1 || slot > kMarkSlots) return;
  WinRecord &w = g.windows.at(g.state.current_slot);
  const MarkPlace *place = PlaceOf(kind);
  const bool on_side =
      place != nullptr && (place->edge == MarkEdge::kLeft || place->edge == MarkEdge::kRight);
  const int extent = on_side ? w.y2 - w.y1 + 1 : w.x2 - w.x1 + 1;
  if (position < 0) position = extent + position + 1;
  // A position outside the frame is kept as 0 and never drawn.
  if (position < 1 || position > 255) position = 0;
  w.marks[static_cast<size_t>(slot - 1)] =
      Mark{static_cast<uint8_t>(kind), static_cast<uint8_t>(position)};
}

void DrawMarks(Gui &g) {
  if (g.state.current_slot < 1) return;
  const WinRecord &w = g.windows.at(g.state.current_slot);
  const BorderSet &set =
      g.borders[static_cast<size_t>(std::clamp(g.state.options.border, 1, kBorderSets) - 1)];
  const int fore = g.state.options.no_active ? w.border_fore : kWhite;
  const uint8_t attr = MapAttr(g, fore, w.border_back & 7);
  MouseHide(g);
  for (const Mark &m : w.marks) {
    const MarkPlace *place = PlaceOf(m.kind);
    if (place == nullptr || m.position == 0) continue;
    const int p = m.position;
    int col = w.x1 + p - 1;  // on the top or bottom edge
    int row = w.y1 + p - 1;  // on the left or right side
    switch (place->edge) {
      case MarkEdge::kLeft:
        col = w.x1;
        break;
      case MarkEdge::kRight:
        col = w.x2;
        break;
      case MarkEdge::kBottom:
        row = w.y2;
        break;
      case MarkEdge::kTop:
        row = w.y1;
        break;
    }
    // Only inside the frame rectangle.
    if (col < w.x1 || col > w.x2 || row < w.y1 || row > w.y2) continue;
    cells::Put(g, col, row, set[static_cast<size_t>(place->item - 1)], attr);
  }
  MouseShow(g);
}

}  // namespace gui
