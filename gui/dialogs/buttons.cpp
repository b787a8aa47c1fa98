/*
 * Draws dialog buttons from the box and block characters of the PC character set, and tells
 * whether a cell lies on one. Both work from the button's top left cell, with the caption on the
 * second of three rows. Drawing takes the style as an argument, so a focused button can look
 * different, while the hit test goes by the style in the record. A changed shape therefore needs a
 * change in both switches.
 */
#include "gui/dialogs/buttons.h"

#include "gui/gui.h"
#include "gui/menus/area_text.h"

namespace gui {

namespace {

std::string Repeat(uint8_t ch, size_t n) { return std::string(n, static_cast<char>(ch)); }

}  // namespace

void DrawButton(Gui& g, const ButtonRecord& b, int style, int fore, int back, int dialog_back) {
  const std::string& c = b.caption;
  const size_t len = c.size();
  const uint8_t face = ColorAttr(g, fore, back);
  const uint8_t shade = ColorAttr(g, kBlack, dialog_back);  // black on the dialog
  const uint8_t edge = ColorAttr(g, back, dialog_back);     // the button's colour as edge
  const uint8_t shadow = ColorAttr(g, kBlack, kBlack);      // a black cell
  const uint8_t plain = ColorAttr(g, g.state.fore, dialog_back);
  const int x = b.column;
  const int y = b.row;
  switch (style) {
    case 1:
      AreaText(g, x, y, face, "\xC9" + Repeat(0xCD, len) + "\xBB");
      AreaText(g, x, y + 1, face, "\xBA" + c + "\xBA");
      AreaText(g, x, y + 2, face, "\xC8" + Repeat(0xCD, len) + "\xBC");
      break;
    case 2:
    case 4:
      AreaText(g, x, y + 1, face, " " + c);
      // The shadow lies half a row down and one column to the right. With a caption of 8 the face
      // covers x to x+8, this lower half block stands at x+9, and upper half blocks run below from
      // x+1 to x+9.
      AreaText(g, x + static_cast<int>(len) + 1, y + 1, shade, "\xDC");
      AreaText(g, x, y + 2, plain, " ");
      AreaText(g, x + 1, y + 2, shade, Repeat(0xDF, len + 1));
      break;
    case 3:
      AreaText(g, x, y, edge, Repeat(0xDC, len + 1));
      AreaText(g, x, y + 1, face, " " + c);
      AreaText(g, x + static_cast<int>(len) + 1, y + 1, shade, "\xDB");
      AreaText(g, x, y + 2, edge, "\xDF");
      AreaText(g, x + 1, y + 2, shade, Repeat(0xDC, len) + "\xDB");
      break;
    case 5:
    case 6:
      AreaText(g, x, y + 1, face, " " + c);
      AreaText(g, x + static_cast<int>(len) + 1, y + 1, shadow, " ");
      // This style draws nothing below the face, but the blanks are needed: they wipe the lower
      // row of another style when the focus moves.
      AreaText(g, x, y + 2, plain, Repeat(' ', len + 2));
      break;
    case 7:
      AreaText(g, x, y + 1, face, "<" + c + ">");
      AreaText(g, x + static_cast<int>(len) + 2, y + 1, shadow, " ");
      AreaText(g, x, y + 2, plain, Repeat(' ', len + 2));
      break;
    default:
      break;
  }
}

bool ButtonHit(const ButtonRecord& b, int column, int row) {
  const int len = static_cast<int>(b.caption.size());
  const int x = b.column;
  const int y = b.row;
  switch (b.style) {
    case 1:
    case 3:
      return column >= x && column <= x + len + 1 && row >= y && row <= y + 2;
    case 2:
      return column >= x && column <= x + len + 1 && row >= y + 1 && row <= y + 2;
    case 5:
      // Only the face counts, not the shadow cell: a caption of 8 at column 5 is hit from 5 to 13.
      // Style 7 has a closing ">" and reaches 14.
      return column >= x && column <= x + len && row == y + 1;
    case 7:
      return column >= x && column <= x + len + 1 && row == y + 1;
    default:
      return false;
  }
}

}  // namespace gui
