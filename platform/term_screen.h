// What the terminal front end must send: the cells of the video memory that differ from what
// was last sent (a column range per row), and how each attribute byte looks on a terminal of
// a given colour depth. Pure, so the diffing and the colour rules are tested without curses.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/video_memory.h"

namespace pc {

// Columns first..last (inclusive) of a row hold changed cells.
struct RowChange {
  int row = 0;
  int first_col = 0;
  int last_col = 0;
  bool operator==(const RowChange&) const = default;
};

// Keeps a copy of the cells last sent and reports the changed column range of each row.
class ScreenDiff {
 public:
  // Forgets what was sent: the next Changes reports every cell (after a resize or a clear).
  void Invalidate() { valid_ = false; }
  // Compares the shown rows with the copy, takes the changed cells into the copy and returns
  // the changed range of every changed row, top to bottom. A change of the row count (25, 43,
  // 50) reports every row.
  std::vector<RowChange> Changes(const VideoMemory& memory);

 private:
  std::vector<uint8_t> sent_;
  int rows_ = 0;
  bool valid_ = false;
};

// How many colours the terminal has.
enum class ColorDepth { None, Eight, Sixteen, Full256 };

// How one attribute byte is drawn: terminal colour numbers and text attributes.
struct CellLook {
  int fg = 7;
  int bg = 0;
  bool bold = false;
  bool blink = false;
  bool underline = false;
  bool reverse = false;
  bool invisible = false;  // draw a blank: the PC shows nothing in this attribute
  bool operator==(const CellLook&) const = default;
};

// The terminal colour number for a PC colour (0-15; PC order is blue-green-red, terminals'
// red-green-blue). Brown (6) is 256-colour 130 where there are 256 colours; below 16
// colours the bright half folds onto the dark one (the caller adds bold).
int TerminalColor(int pc_color, ColorDepth depth);

// The look of an attribute byte. Colour adapter: low nibble foreground, bits 4-6 background,
// bit 7 blink. Monochrome adapter: 70h reverse, x1h underline, bit 3 intense, bit 7 blink,
// 00h and 77h families show no character.
CellLook LookForAttribute(uint8_t attribute, bool monochrome, ColorDepth depth);

// The terminal cursor for a PC cursor shape (CH start line, CL end line).
enum class CursorLook { Hidden, Underline, Block };
CursorLook CursorLookForShape(uint16_t shape);

}  // namespace pc
