// How each attribute byte looks on a terminal of a given colour depth: colour numbers and text
// attributes. Pure, so the colour rules are tested without curses.
#pragma once
#include <cstdint>

namespace pc {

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

}  // namespace pc
