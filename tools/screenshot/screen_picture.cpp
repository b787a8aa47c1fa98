#include "tools/screenshot/screen_picture.h"

#include "platform/cp437.h"
#include "platform/term_screen.h"

namespace shots {

const std::array<image::Rgb, 16> kPcColors = {{
    {0x00, 0x00, 0x00},  // black
    {0x00, 0x00, 0xAA},  // blue
    {0x00, 0xAA, 0x00},  // green
    {0x00, 0xAA, 0xAA},  // cyan
    {0xAA, 0x00, 0x00},  // red
    {0xAA, 0x00, 0xAA},  // magenta
    {0xAA, 0x55, 0x00},  // brown
    {0xAA, 0xAA, 0xAA},  // light grey
    {0x55, 0x55, 0x55},  // dark grey
    {0x55, 0x55, 0xFF},  // light blue
    {0x55, 0xFF, 0x55},  // light green
    {0x55, 0xFF, 0xFF},  // light cyan
    {0xFF, 0x55, 0x55},  // light red
    {0xFF, 0x55, 0xFF},  // light magenta
    {0xFF, 0xFF, 0x55},  // yellow
    {0xFF, 0xFF, 0xFF},  // white
}};

CellColors ColorsOf(uint8_t attribute, bool monochrome) {
  if (!monochrome) return {kPcColors[attribute & 0x0F], kPcColors[(attribute >> 4) & 0x07]};
  // The monochrome rules give grey (7), white (15) and black (0), numbers that mean the same
  // colour in the terminal's order and in the PC's.
  const pc::CellLook look = pc::LookForAttribute(attribute, true, pc::ColorDepth::Sixteen);
  CellColors colors{kPcColors[look.fg & 0x0F], kPcColors[look.bg & 0x0F], look.underline};
  if (look.reverse) std::swap(colors.fg, colors.bg);
  if (look.invisible) colors.fg = colors.bg;
  return colors;
}

std::array<int, 256> GlyphTable(const image::PsfFont& font) { return image::Cp437GlyphTable(font); }

image::RgbImage RenderScreen(const ScreenCapture& screen, const image::PsfFont& font) {
  const int w = font.width();
  const int h = font.height();
  image::RgbImage picture(screen.cols * w, screen.rows * h);
  const std::array<int, 256> glyphs = GlyphTable(font);
  for (int row = 0; row < screen.rows; ++row) {
    for (int col = 0; col < screen.cols; ++col) {
      const CellColors colors = ColorsOf(screen.Attr(row, col), screen.monochrome);
      const int glyph = glyphs[screen.Char(row, col)];
      const int x0 = col * w;
      const int y0 = row * h;
      for (int y = 0; y < h; ++y) {
        const bool underline = colors.underline && y == h - 2;
        for (int x = 0; x < w; ++x) {
          const bool on = underline || font.Pixel(glyph, x, y);
          picture.Set(x0 + x, y0 + y, on ? colors.fg : colors.bg);
        }
      }
    }
  }
  // The cursor in its visible phase, in the foreground colour of its cell: the underline on
  // the lines the VGA uses for it in a 16-line cell (13 and 14), or the whole cell.
  const bool on_screen = screen.cursor_row >= 0 && screen.cursor_row < screen.rows &&
                         screen.cursor_col >= 0 && screen.cursor_col < screen.cols;
  if (on_screen && screen.cursor != pc::CursorLook::Hidden) {
    const image::Rgb fg =
        ColorsOf(screen.Attr(screen.cursor_row, screen.cursor_col), screen.monochrome).fg;
    const bool block = screen.cursor == pc::CursorLook::Block;
    picture.Fill(screen.cursor_col * w, screen.cursor_row * h + (block ? 0 : h - 3), w,
                 block ? h : 2, fg);
  }
  return picture;
}

}  // namespace shots
