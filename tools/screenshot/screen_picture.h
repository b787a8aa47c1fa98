// Draws a captured screen as the VGA shows it: each cell a glyph of a console font (the
// characters taken from code page 437 to Unicode to the font's glyphs) in the adapter's
// colours, and the cursor.
#pragma once
#include <array>
#include <cstdint>

#include "image/psf_font.h"
#include "image/rgb_image.h"
#include "tools/screenshot/screen_capture.h"

namespace shots {

// The sixteen text colours of the VGA in PC order (bit 0 blue, 1 green, 2 red, 3 bright);
// colour 6 is brown, as the adapter shows it, not dark yellow.
extern const std::array<image::Rgb, 16> kPcColors;

struct CellColors {
  image::Rgb fg;
  image::Rgb bg;
  bool underline = false;  // the monochrome adapter's underline attribute
  bool operator==(const CellColors&) const = default;
};

// The colours of an attribute byte. Colour adapter: low nibble the foreground, bits 4-6 the
// background, bit 7 blink (shown in its visible phase: the character in its foreground), not a
// bright background. Monochrome adapter: the terminal's rules for it (70h reverse, x1h
// underline, bit 3 intense, 00h and 77h show nothing) in grey and white on black.
CellColors ColorsOf(uint8_t attribute, bool monochrome);

// The glyph for each code page 437 byte: the font's glyph for the byte's Unicode character;
// for a character the font lacks, its glyph for U+FFFD or '?'; for a font without a Unicode
// table, the glyph of the byte's own number (such fonts are in the PC's order).
std::array<int, 256> GlyphTable(const image::PsfFont& font);

// The screen as a picture of cols × font width by rows × font height pixels.
image::RgbImage RenderScreen(const ScreenCapture& screen, const image::PsfFont& font);

}  // namespace shots
