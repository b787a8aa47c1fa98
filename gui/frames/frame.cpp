// Window frames: the border characters, the title in one of its styles, and recolouring.
#include <algorithm>
#include <string>

#include "gui/frames/title_style.h"
#include "gui/gui.h"
#include "gui/screen/cells.h"

namespace gui {

TitleStyle ParseTitle(std::string_view name) {
  if (name.size() >= 3 && name[0] == '[' && name[2] == ']') {
    const char d = name[1];
    return TitleStyle{d >= '0' && d <= '9' ? d - '0' : 0, name.substr(3)};
  }
  return TitleStyle{1, name};
}

namespace {

// Item n (1..22) of a border set.
uint8_t Item(const BorderSet& set, int n) { return set[static_cast<size_t>(n - 1)]; }

// One horizontal edge: left corner, `lead` fill items, the title between items 9 and 10 when
// `with_title`, fill up to the right corner, the right corner. The edge is written inside the
// window's columns only: a title longer than the frame is cut before the right corner, so the
// frame stays closed and nothing lands outside the window's saved rectangle.
void Edge(Gui& g, const BorderSet& set, int x1, int x2, int row, uint8_t attr, uint8_t left,
          uint8_t fill, uint8_t right, int lead, bool with_title, std::string_view title) {
  if (x2 < x1) return;
  const size_t width = static_cast<size_t>(x2 - x1);  // cells before the right corner
  std::string line(1, static_cast<char>(left));
  line.append(static_cast<size_t>(std::max(lead, 0)), static_cast<char>(fill));
  if (with_title) {
    line += static_cast<char>(Item(set, 9));
    line += title;
    line += static_cast<char>(Item(set, 10));
  }
  if (line.size() < width) line.append(width - line.size(), static_cast<char>(fill));
  line.resize(width);
  if (x2 > x1) {
    cells::PutText(g, x1, row, line, attr);
    cells::Put(g, x2, row, right, attr);
  } else {
    cells::Put(g, x1, row, left, attr);
  }
}

// Where a centred title starts: j fill items after the corner.
int CentreLead(int width, size_t title_length) {
  return width / 2 - (static_cast<int>(title_length) + 4) / 2;
}

}  // namespace

void DrawFrame(Gui& g, int x1, int y1, int x2, int y2, int fore, int back, std::string_view name,
               int border_set) {
  if (x2 < x1 || y2 < y1) return;
  const BorderSet& set = g.borders[static_cast<size_t>(std::clamp(border_set, 1, kBorderSets) - 1)];
  const uint8_t attr = MapAttr(g, fore, back & 7);
  const TitleStyle style = ParseTitle(name);
  const int w = x2 - x1;
  const uint8_t tl = Item(set, 1), tr = Item(set, 2), bl = Item(set, 3), br = Item(set, 4);
  const uint8_t top = Item(set, 5), bottom = Item(set, 6);
  bool bottom_edge = true;

  switch (style.style) {
    case 0:
      Edge(g, set, x1, x2, y1, attr, tl, top, tr, w - 1, false, {});
      break;
    case 1:
      Edge(g, set, x1, x2, y1, attr, tl, top, tr, 1, true, style.title);
      break;
    case 2:
      Edge(g, set, x1, x2, y1, attr, tl, top, tr, CentreLead(w, style.title.size()), true,
           style.title);
      break;
    case 3:
      Edge(g, set, x1, x2, y1, attr, tl, bottom, tr, w - 1, false, {});
      Edge(g, set, x1, x2, y2, attr, bl, bottom, br, CentreLead(w, style.title.size()), true,
           style.title);
      bottom_edge = false;
      break;
    case 5: {
      // Before the first bar on top, after it at the bottom (no bar: all of it at the bottom).
      const size_t bar = style.title.find('|');
      const std::string_view upper =
          bar == std::string_view::npos ? std::string_view() : style.title.substr(0, bar);
      const std::string_view lower =
          bar == std::string_view::npos ? style.title : style.title.substr(bar + 1);
      Edge(g, set, x1, x2, y1, attr, tl, top, tr, CentreLead(w, upper.size()), true, upper);
      Edge(g, set, x1, x2, y2, attr, bl, bottom, br, CentreLead(w, lower.size()), true, lower);
      bottom_edge = false;
      break;
    }
    default:
      // Other styles: the two top corners side by side, the sides, no bottom edge.
      cells::Put(g, x1, y1, tl, attr);
      if (x2 > x1) cells::Put(g, x1 + 1, y1, tr, attr);
      bottom_edge = false;
      if (y2 > y1) {
        for (int r = y1 + 1; r < y2; ++r) {
          cells::Put(g, x1, r, Item(set, 7), attr);
          cells::Put(g, x2, r, Item(set, 8), attr);
        }
      }
      return;
  }
  for (int r = y1 + 1; r < y2; ++r) {
    cells::Put(g, x1, r, Item(set, 7), attr);
    cells::Put(g, x2, r, Item(set, 8), attr);
  }
  if (bottom_edge && y2 > y1) Edge(g, set, x1, x2, y2, attr, bl, bottom, br, w - 1, false, {});
}

void ColorFrame(Gui& g, int x1, int y1, int x2, int y2, int fore, int back) {
  if (x2 < x1 || y2 < y1) return;
  const uint8_t attr = MapAttr(g, fore, back & 7);
  for (int c = x1; c <= x2; ++c) {
    cells::PutAttr(g, c, y1, attr);
    cells::PutAttr(g, c, y2, attr);
  }
  for (int r = y1; r <= y2; ++r) {
    cells::PutAttr(g, x1, r, attr);
    cells::PutAttr(g, x2, r, attr);
  }
}

}  // namespace gui
