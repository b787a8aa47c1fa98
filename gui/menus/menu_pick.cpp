// The grid menu: items column after column inside the current window, chosen with cursor
// keys, hot keys or the mouse.
#include <algorithm>

#include "gui/gui.h"
#include "gui/input/input.h"
#include "gui/menus/area_text.h"
#include "gui/menus/menu_colors.h"
#include "gui/menus/menu_keys.h"
#include "gui/menus/menus.h"

namespace gui {

namespace {

constexpr uint8_t kNoKey = 255;

struct Grid {
  explicit Grid(const std::vector<std::string>& list) : items(list) {}
  // Held by reference: the caller's list must outlive the Grid.
  const std::vector<std::string>& items;
  int count = 0;
  int cols = 1;
  int rows = 1;
  std::string keys;
  int x0 = 1;
  // One less than the row of the first item, because GridPos rows count from 1.
  int y0 = 0;
  int column_width = 1;
};

std::string ItemRow(Gui& g, const Grid& grid, int item) {
  const std::string& text = grid.items[static_cast<size_t>(item - 1)];
  if (grid.keys.empty()) return text;
  const char separator =
      static_cast<char>(g.borders[static_cast<size_t>(g.state.options.border - 1)][20]);
  std::string row = " ";
  row += grid.keys[static_cast<size_t>(item - 1)];
  row += ' ';
  row += separator;
  row += ' ';
  return row + text;
}

void DrawItem(Gui& g, const Grid& grid, int item, uint8_t attr) {
  const GridPos p = GridOf(item, grid.rows);
  AreaText(g, grid.x0 + p.column * grid.column_width, grid.y0 + p.row, attr,
           ItemRow(g, grid, item));
}

}  // namespace

void MenuPick(Gui& g, const std::vector<std::string>& items, int count, int cols, int rows,
              std::string_view keys, int& choice) {
  count = std::clamp(count, 0, static_cast<int>(items.size()));
  const uint8_t saved_attr = g.state.text_attr;
  MouseShow(g);
  Grid grid(items);
  grid.count = count;
  grid.cols = std::max(cols, 1);
  grid.rows = std::max(rows, 1);
  grid.x0 = WhereX(g);
  grid.y0 = WhereY(g) - 1;
  grid.keys = ExpandMenuKeys(keys, count);
  // Without keys the menu has no key part, but a partial set is refused because ItemRow reads one
  // key for every item: "A" supplies 35 keys, so 36 items fail.
  if (!grid.keys.empty() && static_cast<int>(grid.keys.size()) < count) {
    WFatal(g, "Not Enough Keys For Menu");
  }
  const int first_length = count > 0 ? static_cast<int>(items[0].size()) : 0;
  // The first item alone sets the spacing, which suits items padded to one length. The key part
  // adds five characters and the gap one: a first item of 10 gives 16 with keys, 11 without.
  grid.column_width = first_length + (grid.keys.empty() ? 1 : 6);
  const MenuColors colors = CurrentMenuColors(g, MenuForm::kGrid);
  for (int i = 1; i <= count; ++i) DrawItem(g, grid, i, colors.normal);

  int current = choice >= 1 && choice <= count ? choice : 1;
  g.event_button = 0;
  const GuiOptions& o = g.state.options;
  if (o.mouse && !o.events) MouseRelease(g);
  if (count < 1) {
    choice = 1;
    return;
  }
  int shown = 0;  // the item drawn in the bar colours
  uint8_t key = kNoKey;
  for (;;) {
    // A shown of 0 matches no item, so setting it forces the bar to be drawn on the next pass.
    if (shown != current) {
      DrawItem(g, grid, current, colors.bar);
      shown = current;
      g.state.text_attr = saved_attr;
    }
    const InputEvent e = NextEvent(g, {KeyRules::kLibrary, true});
    key = kNoKey;
    g.event_button = e.buttons;
    const bool button_down = e.buttons != 0;
    if (e.is_key()) {
      key = e.key;
    } else if (e.left() && !e.dragged) {
      // dx is 0 on the cell left of the first column, so each column's clickable span begins one
      // cell before its text. A negative dx may still divide to index 0, hence the dx >= 0 test
      // below.
      const int dx = e.column - (AreaLeft(g) + grid.x0 - 1);
      const int index = dx / grid.column_width;
      const int item_row = e.row - (AreaTop(g) + grid.y0);
      const int item = GridItem({index, item_row}, grid.rows);
      if (dx >= 0 && item_row >= 1 && index < grid.cols && item_row <= grid.rows && item <= count) {
        DrawItem(g, grid, current, colors.normal);
        const bool was_current = item == current;
        current = item;
        // With mclicks 2 a click on the item already highlighted accepts it, even if the highlight
        // came from the keyboard.
        if (o.mclicks == 1 || (o.mclicks == 2 && was_current)) key = ascii::kEnter;
        DrawItem(g, grid, current, colors.bar);
        shown = current;
        MouseRelease(g);
      }
    } else if (e.right()) {
      key = ascii::kEsc;
    }
    if (key == kNoKey && !button_down) continue;
    key = GridMenuKey(key);
    g.event_key = key;
    // A zero key marks an extended key. event_key has already kept the 0; the space put in key
    // afterwards counts as a key, so EVENTS mode also ends the menu after a cursor move.
    if (key == 0) {
      g.event_scan = e.scan;
      DrawItem(g, grid, current, colors.normal);
      shown = 0;
      current = GridItem(GridMove(GridOf(current, grid.rows), e.scan, grid.cols, grid.rows, count),
                         grid.rows);
      key = ' ';
    }
    if (key != kNoKey) {
      const size_t at = grid.keys.find(static_cast<char>(key));
      if (at != std::string::npos) {
        DrawItem(g, grid, current, colors.normal);
        current = static_cast<int>(at) + 1;
        shown = 0;
        if (o.khits == 1) key = ascii::kEnter;
      }
    }
    if (key == ascii::kEsc && !o.no_esc) break;
    if (key == ascii::kEnter) break;
    if (o.events && (key != kNoKey || button_down)) break;
  }
  if (shown != current || o.khits == 1) DrawItem(g, grid, current, colors.bar);
  g.state.text_attr = saved_attr;
  // In EVENTS mode with no_esc set, Esc still ends the loop but answers the current item instead
  // of -1.
  choice = key == ascii::kEsc && !o.no_esc ? -1 : current;
}

}  // namespace gui
