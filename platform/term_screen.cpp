#include "platform/term_screen.h"

namespace pc {
namespace {

constexpr int kBrown = 6;
constexpr int kBrown256 = 130;  // (175, 95, 0) in the 256-colour cube, nearest to (170, 85, 0)

}  // namespace

int TerminalColor(int pc_color, ColorDepth depth) {
  if (pc_color == kBrown && depth == ColorDepth::Full256) return kBrown256;
  const int dark = pc_color & 7;
  // Swap bits 0 and 2: PC blue-green-red to terminal red-green-blue.
  const int swapped = ((dark & 1) << 2) | (dark & 2) | ((dark & 4) >> 2);
  const bool bright_colors = depth == ColorDepth::Sixteen || depth == ColorDepth::Full256;
  return swapped | (bright_colors ? (pc_color & 8) : 0);
}

CellLook LookForAttribute(uint8_t attribute, bool monochrome, ColorDepth depth) {
  const int fg = attribute & 0x0F;
  const int bg = (attribute >> 4) & 0x07;
  const bool intense = (attribute & 0x08) != 0;
  const bool bright_colors = depth == ColorDepth::Sixteen || depth == ColorDepth::Full256;
  CellLook look;
  look.blink = (attribute & 0x80) != 0;

  if (monochrome || depth == ColorDepth::None) {
    look.fg = TerminalColor(7, depth);
    look.bg = TerminalColor(0, depth);
    if (monochrome) {
      const int fg_bits = fg & 7;
      look.reverse = bg == 7;
      // Foreground equal to background (00h, 77h and their intense and blinking forms) shows
      // no character on the monochrome adapter.
      look.invisible = (fg_bits == 0 && bg == 0) || (fg_bits == 7 && bg == 7);
      look.underline = !look.reverse && fg_bits == 1;
    } else {
      // A colour screen on a terminal without colours: a coloured background reads as reverse.
      look.reverse = bg != 0;
      look.invisible = (fg & 7) == bg && !intense;
    }
    if (intense && !look.reverse && bright_colors) {
      look.fg = TerminalColor(15, depth);
    } else {
      look.bold = intense;
    }
    return look;
  }

  look.fg = TerminalColor(fg, depth);
  look.bg = TerminalColor(bg, depth);
  look.bold = intense && !bright_colors;
  // Text in its background colour shows nothing (bold may still brighten it).
  look.invisible = look.fg == look.bg && !look.bold;
  return look;
}

}  // namespace pc
