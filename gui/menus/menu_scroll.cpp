// The scrolling menu: rows visible items of a longer list, with scroll markers, cursor and
// paging keys, hot keys, and the mouse (marker clicks, item clicks, drag scrolling).
#include <algorithm>
#include <cstdlib>

#include "gui/gui.h"
#include "gui/input/input.h"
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
constexpr int kMarkerPauseMs = 80;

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

// Puts the hot key and the marker before the text. With 10 items, 4 rows and top 3, item 3 gets
// the up arrow, items 4 and 5 the bar and item 6 the down arrow. MenuScroll reads these characters
// back from the screen to recognise marker clicks, so both must change together.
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
  // Fewer keys than items are allowed here: the rest show a blank.
  row += item <= static_cast<int>(l.keys.size()) ? l.keys[static_cast<size_t>(item - 1)] : ' ';
  row += ' ';
  row += static_cast<char>(marker);
  row += ' ';
  return row + l.items[static_cast<size_t>(item - 1)];
}

void Draw(Gui& g, List& l, const MenuColors& c) {
  if (l.top < 1) l.top = 1;
  // Needs rows <= count, which MenuScroll ensures; otherwise top would drop below 1 and index
  // before the first item.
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

void ScanKey(List& l, uint8_t scan_code) {
  switch (scan_code) {
    case scan::kHome:
      l.top = l.current = 1;
      break;
    case scan::kUp:
      Up(l);
      break;
    case scan::kPgUp:
      l.current = std::max(l.current - l.rows, 1);
      // The view moves back a whole page, so the highlight keeps its row: with 5 rows, top 6 and
      // current 8 become 1 and 3.
      if (l.current < l.top) l.top = std::max(l.top - l.rows, 1);
      if (l.current < l.top) l.top = l.current;
      break;
    case scan::kEnd:
      l.current = l.count;
      l.top = l.count - l.rows + 1;
      break;
    case scan::kDown:
      Down(l);
      break;
    case scan::kPgDn:
      l.current = std::min(l.current + l.rows, l.count);
      // Here the view moves only far enough to show the highlight on the last row: with 5 rows,
      // top 1 and current 3 become 4 and 8.
      if (l.current > l.top + l.rows - 1) l.top = l.current - l.rows + 1;
      l.top = std::min(l.top, l.count - l.rows + 1);
      break;
    default:
      break;
  }
}

}  // namespace

void MenuScroll(Gui& g, const std::vector<std::string>& items, int count, int /*cols*/, int rows,
                std::string_view keys, int& top, int& choice) {
  count = std::clamp(count, 0, static_cast<int>(items.size()));
  // An empty list answers -1 before anything is drawn and leaves top unchanged.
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
  bool done = false;
  while (!done) {
    Draw(g, l, colors);
    // Reset on each pass, so that what the caller finds in them belongs to the last input.
    if (o.events) {
      g.event_key = g.event_scan = 255;
      g.event_button = 255;
    }
    // In EVENTS mode a press on the frame ends the menu like any other press.
    const InputEvent e = NextEvent(g, {KeyRules::kApplication, !o.events});
    if (e.buttons == 0) released_since = true;
    if (e.is_key()) {
      if (o.events) g.event_key = e.key;
      if (e.extended()) {
        // EVENTS mode hands cursor keys to the caller instead of moving the highlight.
        if (o.events) {
          g.event_scan = e.scan;
          done = true;
        } else {
          ScanKey(l, e.scan);
        }
      } else if (o.events) {
        escaped = e.key == ascii::kEsc && !o.no_esc;
        done = true;
      } else if (e.key == ascii::kEnter) {
        done = true;
      } else if (e.key == ascii::kEsc) {
        if (!o.no_esc) escaped = done = true;
      } else {
        const size_t at = l.keys.find(UpStr(std::string(1, static_cast<char>(e.key)))[0]);
        if (at != std::string::npos) {
          l.current = static_cast<int>(at) + 1;
          // An item out of view goes to the top row, and Draw pulls top back near the end: with 20
          // items and 5 rows, item 19 gives top 19, then 16.
          if (l.current < l.top || l.current > l.top + l.rows - 1) l.top = l.current;
          if (o.khits == 1) done = true;
        }
      }
      continue;
    }
    const int first_row = AreaTop(g) + l.y0;  // screen row of the first visible item
    if (e.dragged) {
      // The window moved by its frame: nothing to do in the list.
    } else if (e.buttons != 0 && o.events) {
      g.event_button = e.buttons;
      done = true;
    } else if (e.left()) {
      // A position off the screen yields 0, which matches no marker, and keeps Char from being
      // called out of range.
      const uint8_t under = e.row >= 1 && e.row <= g.pc.video_memory().rows() && e.column >= 1 &&
                                    e.column <= pc::VideoMemory::kCols
                                ? g.pc.video_memory().Char(e.row - 1, e.column - 1)
                                : 0;
      const int distance = e.row - first_row;
      if (under == kUpArrow) {
        Up(l);
        WaitWhileHeld(g, kMarkerPauseMs);
      } else if (under == kDownArrow) {
        Down(l);
        WaitWhileHeld(g, kMarkerPauseMs);
      } else if (under == kSquare) {
        // The ends of the list: nothing to scroll.
      } else if (distance < 0) {
        Up(l);
        // One row above the list pauses 100 ms and four rows above 60, so scrolling quickens with
        // distance.
        WaitWhileHeld(g, 100 - 20 * std::abs(distance / 2));
      } else if (distance >= l.rows) {
        Down(l);
        // With 5 rows, distance 5 pauses 120 - 20 * (2 - 5) = 180 ms and distance 9 pauses 140.
        WaitWhileHeld(g, 120 - 20 * (distance / 2 - l.rows));
      } else if (e.column > AreaLeft(g) + l.x0) {
        // Draw has just limited top, so item cannot pass count.
        const int item = l.top + distance;
        const int text_end = AreaLeft(g) + l.x0 + 5 + static_cast<int>(l.items[item - 1].size());
        if (e.column < text_end) {
          const bool was_current = item == l.current;
          l.current = item;
          // While the button stays down released_since is false, so the press that selected an
          // item cannot also accept it.
          if (o.mclicks == 1 || (was_current && released_since)) done = true;
          released_since = false;
        }
      }
    } else if (e.right()) {
      escaped = !o.no_esc;
      done = !o.no_esc;
    }
  }
  // The loop ends before drawing its last change, so the accepted item gets its bar here.
  Draw(g, l, colors);
  g.state.text_attr = saved_attr;
  top = l.top;
  choice = escaped ? -1 : l.current;
}

}  // namespace gui
