// The scrolling menu: rows visible items of a longer list, with scroll markers, cursor and
// paging keys, hot keys, and the mouse (marker clicks, item clicks, drag scrolling).
#include <algorithm>
#include <cstdlib>

#include "gui/gui.h"
#include "gui/input/input.h"
#include "gui/input/scan_codes.h"
#include "gui/menus/area_text.h"
#include "gui/menus/menu_colors.h"
#include "gui/menus/menu_keys.h"
#include "gui/menus/menus.h"
#include "gui/resource/text_utils.h"

namespace gui {

namespace {

constexpr uint8_t kUpArrow = 0x1E;
constexpr uint8_t kDownArrow = 0x1F;
constexpr uint8_t kSquare = 0xFE;
constexpr uint8_t kBar = 0xB3;
constexpr uint32_t kMarkerPauseMs = 80;

struct List {
  explicit List(const std::vector<std::string>& list) : items(list) {}
  const std::vector<std::string>& items;
  int count = 0;
  int rows = 1;
  std::string keys;
  int x0 = 1;
  int y0 = 1;
  int top = 1;
  int current = 1;
};

std::string RowText(const List& l, int item) {
  uint8_t marker = kBar;
  const bool first_row = item == l.top;
  const bool last_row = item == l.top + l.rows - 1;
  if (first_row) {
    marker = l.top > 1 ? kUpArrow : kSquare;
  } else if (last_row) {
    marker = item < l.count ? kDownArrow : kSquare;
  }
  if (first_row && last_row && item < l.count) marker = kDownArrow;
  std::string row = " ";
  row += item <= static_cast<int>(l.keys.size()) ? l.keys[static_cast<size_t>(item - 1)] : ' ';
  row += ' ';
  row += static_cast<char>(marker);
  row += ' ';
  return row + l.items[static_cast<size_t>(item - 1)];
}

void Draw(Gui& g, List& l, const MenuColors& c) {
  if (l.top < 1) l.top = 1;
  if (l.top + l.rows - 1 > l.count) l.top = l.count - l.rows + 1;
  for (int i = l.top; i <= l.top + l.rows - 1; ++i) {
    AreaText(g, l.x0, l.y0 + i - l.top, i == l.current ? c.bar : c.normal, RowText(l, i));
  }
}

void Up(List& l) {
  if (l.current > 1) --l.current;
  if (l.current < l.top) l.top = l.current;
}

void Down(List& l) {
  if (l.current < l.count) ++l.current;
  if (l.current > l.top + l.rows - 1) l.top = l.current - l.rows + 1;
}

void ScanKey(List& l, uint8_t scan) {
  switch (scan) {
    case kScanHome:
      l.top = l.current = 1;
      break;
    case kScanUp:
      Up(l);
      break;
    case kScanPgUp:
      l.current = std::max(l.current - l.rows, 1);
      if (l.current < l.top) l.top = std::max(l.top - l.rows, 1);
      if (l.current < l.top) l.top = l.current;
      break;
    case kScanEnd:
      l.current = l.count;
      l.top = l.count - l.rows + 1;
      break;
    case kScanDown:
      Down(l);
      break;
    case kScanPgDn:
      l.current = std::min(l.current + l.rows, l.count);
      if (l.current > l.top + l.rows - 1) l.top = l.current - l.rows + 1;
      l.top = std::min(l.top, l.count - l.rows + 1);
      break;
    default:
      break;
  }
}

// Waits up to ms while the left button stays held, so that a short click moves once and a
// held button repeats.
void PauseWhileHeld(Gui& g, int ms) {
  const uint64_t until = g.pc.clock().NowMs() + static_cast<uint64_t>(std::max(ms, 0));
  while (g.pc.clock().NowMs() < until) {
    int buttons = 0, column = 0, row = 0;
    MouseState(g, buttons, column, row);
    if ((buttons & 1) == 0) return;
    g.pc.WaitForInput(static_cast<uint32_t>(std::min<uint64_t>(10, until - g.pc.clock().NowMs())));
  }
}

}  // namespace

void MenuScroll(Gui& g, const std::vector<std::string>& items, int count, int /*cols*/, int rows,
                std::string_view keys, int& top, int& choice) {
  count = std::clamp(count, 0, static_cast<int>(items.size()));
  if (count < 1) {
    choice = -1;
    return;
  }
  List l(items);
  l.count = count;
  // More visible rows than items would show rows past the list's end.
  l.rows = std::clamp(rows, 1, count);
  l.keys = ExpandMenuKeys(keys, count);
  l.x0 = WhereX(g);
  l.y0 = WhereY(g);
  l.top = top >= 1 && top <= count ? top : 1;
  l.current = choice >= 1 && choice <= count ? choice : 1;
  const uint8_t saved_attr = g.state.text_attr;
  const MenuColors colors = CurrentMenuColors(g, MenuForm::kScroll);
  const GuiOptions& o = g.state.options;
  if (o.mouse && !o.events) MouseRelease(g);
  bool escaped = false;
  bool released_since = true;  // the left button was up since the last item click
  bool list_drag = false;      // the left button is held since it went down on the list
  bool done = false;
  while (!done) {
    Draw(g, l, colors);
    if (o.events) {
      g.event_key = g.event_scan = 255;
      g.event_button = 255;
    }
    bool acted = false;
    if (const auto polled = WKeyPressed(g) ? PollKey(g, true) : std::nullopt) {
      acted = true;
      const uint8_t key = *polled;
      if (o.events) g.event_key = key;
      if (key == 0) {
        const uint8_t scan = WReadKey(g);
        if (o.events) {
          g.event_scan = scan;
          done = true;
        } else {
          ScanKey(l, scan);
        }
      } else if (o.events) {
        escaped = key == kEsc && !o.no_esc;
        done = true;
      } else if (key == kEnter) {
        done = true;
      } else if (key == kEsc) {
        if (!o.no_esc) escaped = done = true;
      } else {
        const size_t at = l.keys.find(UpStr(std::string(1, static_cast<char>(key)))[0]);
        if (at != std::string::npos) {
          l.current = static_cast<int>(at) + 1;
          if (l.current < l.top || l.current > l.top + l.rows - 1) l.top = l.current;
          if (o.khits == 1) done = true;
        }
      }
    }
    if (!done && o.mouse) {
      int buttons = 0, column = 0, row = 0;
      MouseState(g, buttons, column, row);
      if (buttons == 0) released_since = true;
      if ((buttons & 1) == 0) list_drag = false;
      if (buttons != 0) acted = true;
      const int slot = g.state.current_slot;
      const int first_row = AreaTop(g) + l.y0;  // screen row of the first visible item
      if (buttons != 0 && o.events) {
        g.event_button = buttons;
        done = true;
      } else if ((buttons & 1) && o.moveable && !list_drag && slot >= 1 &&
                 OnFrame(g, column, row)) {
        DragWin(g, g.windows.at(slot).name.view());
      } else if (buttons & 1) {
        list_drag = true;
        const uint8_t under = row >= 1 && row <= g.pc.video_memory().rows() && column >= 1 &&
                                      column <= pc::VideoMemory::kCols
                                  ? g.pc.video_memory().Char(row - 1, column - 1)
                                  : 0;
        const int distance = row - first_row;
        if (under == kUpArrow) {
          Up(l);
          PauseWhileHeld(g, kMarkerPauseMs);
        } else if (under == kDownArrow) {
          Down(l);
          PauseWhileHeld(g, kMarkerPauseMs);
        } else if (under == kSquare) {
          // The ends of the list: nothing to scroll.
        } else if (distance < 0) {
          Up(l);
          PauseWhileHeld(g, 100 - 20 * std::abs(distance / 2));
        } else if (distance >= l.rows) {
          Down(l);
          PauseWhileHeld(g, 120 - 20 * (distance / 2 - l.rows));
        } else if (column > AreaLeft(g) + l.x0) {
          const int item = l.top + distance;
          const int text_end = AreaLeft(g) + l.x0 + 5 + static_cast<int>(l.items[item - 1].size());
          if (column < text_end) {
            const bool was_current = item == l.current;
            l.current = item;
            if (o.mclicks == 1 || (was_current && released_since)) done = true;
            released_since = false;
          }
        }
      } else if (buttons & 2) {
        escaped = !o.no_esc;
        done = !o.no_esc;
      }
    }
    if (!acted && !done) g.pc.WaitForInput(10);
  }
  Draw(g, l, colors);
  g.state.text_attr = saved_attr;
  top = l.top;
  choice = escaped ? -1 : l.current;
}

}  // namespace gui
