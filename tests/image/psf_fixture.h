// Small console fonts made in memory, in both file formats, for the tests of the font reader and
// of what draws with it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace imagetest {

inline void PutLe32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Version 2: glyphs of width × height; glyph_bytes holds every glyph's rows, one after another.
// table_entries, when given, is each glyph's table entry as raw bytes (UTF-8 characters, 0xFE
// before sequences); the 0xFF separators are added.
inline std::vector<uint8_t> Psf2(uint32_t width, uint32_t height, uint32_t count,
                                 const std::vector<uint8_t>& glyph_bytes,
                                 const std::vector<std::string>& table_entries = {}) {
  std::vector<uint8_t> out = {0x72, 0xB5, 0x4A, 0x86};
  PutLe32(out, 0);   // version
  PutLe32(out, 32);  // header size
  PutLe32(out, table_entries.empty() ? 0 : 1);
  PutLe32(out, count);
  PutLe32(out, height * ((width + 7) / 8));
  PutLe32(out, height);
  PutLe32(out, width);
  out.insert(out.end(), glyph_bytes.begin(), glyph_bytes.end());
  for (const std::string& entry : table_entries) {
    out.insert(out.end(), entry.begin(), entry.end());
    out.push_back(0xFF);
  }
  return out;
}

// Version 1: 256 glyphs 8 wide; table_entries as 16-bit values (0xFFFE before sequences), the
// 0xFFFF separators added.
inline std::vector<uint8_t> Psf1(uint8_t height, const std::vector<uint8_t>& glyph_bytes,
                                 const std::vector<std::vector<uint16_t>>& table_entries = {}) {
  std::vector<uint8_t> out = {0x36, 0x04, static_cast<uint8_t>(table_entries.empty() ? 0 : 2),
                              height};
  out.insert(out.end(), glyph_bytes.begin(), glyph_bytes.end());
  for (const auto& entry : table_entries) {
    for (const uint16_t v : entry) out.insert(out.end(), {uint8_t(v & 0xFF), uint8_t(v >> 8)});
    out.insert(out.end(), {0xFF, 0xFF});
  }
  return out;
}

}  // namespace imagetest
