/*
 * Turns a key specification into a list of hot keys and moves a highlight through a column-filled
 * grid. A caller converts its item to a position with GridOf, passes it through GridMove and
 * converts back with GridItem.
 */
#include "gui/menus/menu_keys.h"

#include "gui/input/input.h"

namespace gui {

std::string ExpandMenuKeys(std::string_view keys, int count) {
  std::string out;
  if (keys == "A" || keys == "a") {
    out = "ABCDEFGHIJKLMNOPQRSTUVWXYZ123456789";
  } else if (keys == "1") {
    out = "123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  } else if (keys == "0") {
    out = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  } else {
    out = keys;
  }
  // Cast to size_t, a negative count would become huge and leave the keys uncut.
  if (count < 0) count = 0;
  if (out.size() > static_cast<size_t>(count)) out.resize(static_cast<size_t>(count));
  return out;
}

uint8_t GridMenuKey(uint8_t key) {
  return key >= 0x60 && key <= 0x79 ? static_cast<uint8_t>(key - 0x20) : key;
}

GridPos GridOf(int item, int rows) {
  if (rows < 1) rows = 1;
  GridPos p{(item - 1) / rows, (item - 1) % rows + 1};
  return p;
}

GridPos GridMove(GridPos p, uint8_t scan_code, int cols, int rows, int count) {
  if (cols < 1) cols = 1;
  if (rows < 1) rows = 1;
  auto exists = [&](GridPos q) { return GridItem(q, rows) <= count; };
  switch (scan_code) {
    case scan::kRight:
      p.column = p.column + 1 >= cols ? 0 : p.column + 1;
      // With 7 items in 5 rows, Right from item 4 would reach item 9, so the highlight stays put.
      if (!exists(p)) p.column = p.column > 0 ? p.column - 1 : 0;
      break;
    case scan::kLeft:
      p.column = p.column == 0 ? cols - 1 : p.column - 1;
      if (!exists(p)) p.column = 0;
      break;
    case scan::kUp:
      p.row = p.row == 1 ? rows : p.row - 1;
      // With 7 items in 5 rows, Up from item 6 tries item 10 and falls back to row 7 % 5 = 2, item
      // 7.
      if (!exists(p)) p.row = count % rows == 0 ? rows : count % rows;
      break;
    case scan::kDown:
      ++p.row;
      if (p.row > rows || !exists(p)) p.row = 1;
      break;
    default:
      break;
  }
  // Whatever the grid's shape, the highlight stays on an existing item.
  while (p.column > 0 && !exists(p)) --p.column;
  while (p.row > 1 && !exists(p)) --p.row;
  return p;
}

}  // namespace gui
