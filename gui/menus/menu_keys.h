// The pure rules of menus: hot-key alphabets, the case rule of the grid menu, and moving the
// highlight through the grid (items fill column after column, rows items per column).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace gui {

// "A"/"a", "1" and "0" stand for whole alphabets; any other text is used as it is. The result
// is cut to count characters.
std::string ExpandMenuKeys(std::string_view keys, int count);

// The grid menu raises only the keys 60h..79h (so "`" becomes "@" and "z" stays "z").
uint8_t GridMenuKey(uint8_t key);

// A position in the grid: column from 0, row from 1.
struct GridPos {
  int column = 0;
  int row = 1;
  bool operator==(const GridPos&) const = default;
};
inline int GridItem(GridPos p, int rows) { return p.column * rows + p.row; }
// The position of an item (1..count); a multiple of rows is the last row of its column.
GridPos GridOf(int item, int rows);
// The highlight after a cursor key (scan 4Bh, 4Dh, 48h, 50h); other scans leave it.
GridPos GridMove(GridPos p, uint8_t scan_code, int cols, int rows, int count);

}  // namespace gui
