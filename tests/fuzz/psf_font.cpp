// Console font files: any bytes parsed as a PC Screen Font; a font that is taken must answer
// only glyphs it has, and every pixel of its last glyph must be readable.
#include "image/psf_font.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A copy of exactly the size given, so a read past it is seen by the sanitizer.
  const std::vector<uint8_t> bytes(data, data + size);
  std::string error;
  const std::optional<image::PsfFont> font = image::PsfFont::Parse(bytes, &error);
  if (!font) return 0;
  const int last = font->glyph_count() - 1;
  int lit = 0;
  for (int y = 0; y < font->height(); ++y) {
    for (int x = 0; x < font->width(); ++x) lit += font->Pixel(last, x, y);
  }
  // Characters of the input itself and the code page's line drawings are looked up.
  for (size_t i = 0; i + 1 < size; ++i) {
    for (const char32_t ch :
         {char32_t(data[i]), char32_t(0x2500 + data[i]), char32_t(data[i] | (data[i + 1] << 8))}) {
      const std::optional<int> glyph = font->GlyphFor(ch);
      if (glyph && (*glyph < 0 || *glyph > last)) {
        std::fprintf(stderr, "psf_font: glyph %d of %d for U+%04X\n", *glyph, last + 1,
                     static_cast<unsigned>(ch));
        std::abort();
      }
    }
  }
  return lit < 0;
}
