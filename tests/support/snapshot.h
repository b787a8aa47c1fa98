// The screen of the emulated PC at one moment: characters, attributes and the cursor, with its
// rows as code page 437 bytes or as UTF-8 text.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/pc.h"

namespace zamtest {

// The characters and attributes of the screen and the cursor at one moment.
struct Snapshot {
  int rows = 25;
  int cols = 80;
  std::vector<uint8_t> cells;  // rows × cols × 2 bytes: character, attribute
  bool cursor_hidden = false;
  int cursor_row = 0;
  int cursor_col = 0;

  static Snapshot Of(const pc::Pc& machine);
  uint8_t Char(int row, int col) const { return cells[(row * cols + col) * 2]; }
  uint8_t Attr(int row, int col) const { return cells[(row * cols + col) * 2 + 1]; }
  // Code page 437 bytes of a row from a column (0-based), cut at the row's end.
  std::string At(int row, int col, int count) const;
  std::string Row(int row) const;  // UTF-8
  std::string Text() const;        // every row in UTF-8, each ended by '\n'
};

}  // namespace zamtest
