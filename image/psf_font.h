// Console fonts in the PC Screen Font formats (versions 1 and 2, as the Linux console loads
// them), plain or gzip-compressed: bitmap glyphs of one size and the font's table from Unicode
// characters to glyphs.
#pragma once
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "image/rgb_image.h"

namespace image {

class PsfFont {
 public:
  // Reads a font file (gzip-compressed or not). nullopt with "PATH: why" in *error.
  static std::optional<PsfFont> Load(const std::filesystem::path& path, std::string* error);
  // Pre: bytes is a whole font file, already uncompressed. nullopt with the problem in *error.
  static std::optional<PsfFont> Parse(std::span<const uint8_t> bytes, std::string* error);

  int width() const { return width_; }
  int height() const { return height_; }
  int glyph_count() const { return glyph_count_; }
  bool has_unicode_table() const { return !glyph_of_.empty(); }

  // The glyph the font's table gives for a character (the first one when several do).
  std::optional<int> GlyphFor(char32_t ch) const;
  // Pre: 0 <= glyph < glyph_count, 0 <= x < width, 0 <= y < height. The leftmost pixel is the
  // top bit of each row's first byte.
  bool Pixel(int glyph, int x, int y) const {
    const size_t row = glyph_offset(glyph) + static_cast<size_t>(y) * row_bytes_;
    return (glyphs_[row + static_cast<size_t>(x / 8)] & (0x80 >> (x % 8))) != 0;
  }

 private:
  size_t glyph_offset(int glyph) const { return static_cast<size_t>(glyph) * glyph_bytes_; }

  int width_ = 8;
  int height_ = 16;
  int glyph_count_ = 0;
  size_t row_bytes_ = 1;
  size_t glyph_bytes_ = 16;
  std::vector<uint8_t> glyphs_;
  std::unordered_map<char32_t, int> glyph_of_;
};

// The glyph for each code page 437 byte: the font's glyph for the byte's Unicode character;
// for a character the font lacks, its glyph for U+FFFD or '?'; for a font without a Unicode
// table, the glyph of the byte's own number (such fonts are in the PC's order).
std::array<int, 256> Cp437GlyphTable(const PsfFont& font);

// Draws code page 437 text in one line from its top-left corner x, y, only the glyphs' set
// pixels (in colour); what falls outside the picture is left out.
void DrawCp437Text(RgbImage& picture, const PsfFont& font, const std::array<int, 256>& glyphs,
                   int x, int y, std::string_view text, Rgb colour);

}  // namespace image
