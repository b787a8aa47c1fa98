/*
 * Turns the bytes of a console font into glyph bitmaps and a map from characters to glyphs, then
 * draws text with them. Load reads the file, inflates it when it starts as gzip, and hands the
 * bytes to Parse, which checks either header version, copies the glyphs and reads the character
 * table behind them. Cp437GlyphTable then resolves the 256 byte values once, so that DrawCp437Text
 * needs just an array lookup for each character. That table belongs to the font it was made from,
 * because it holds that font's glyph numbers.
 */
#include "image/psf_font.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "platform/cp437.h"
#include "platform/host_files.h"

namespace image {
namespace {

// Font files are a few kilobytes; these limits only keep a wrong file (or a compressed bomb)
// from taking the machine's memory.
constexpr size_t kMaxFileBytes = size_t{4} << 20;
constexpr size_t kMaxFontBytes = size_t{16} << 20;
// With both sides held to 64, a glyph takes at most 64 rows of 8 bytes, 512 bytes, so the size
// arithmetic in Parse stays small.
constexpr int kMaxGlyphSide = 64;

constexpr uint8_t kPsf1Magic[] = {0x36, 0x04};
// The mode bits combine: a mode byte of 0x03 means 512 glyphs followed by a table.
constexpr uint8_t kPsf1Mode512 = 0x01;
constexpr uint8_t kPsf1ModeTable = 0x02;
constexpr uint8_t kPsf1ModeSequences = 0x04;
constexpr size_t kPsf1HeaderBytes = 4;
constexpr uint16_t kPsf1Separator = 0xFFFF;
constexpr uint16_t kPsf1SequenceStart = 0xFFFE;

constexpr uint8_t kPsf2Magic[] = {0x72, 0xB5, 0x4A, 0x86};
constexpr uint32_t kPsf2FlagTable = 0x01;
constexpr size_t kPsf2HeaderBytes = 32;
// Neither 0xFF nor 0xFE occurs in UTF-8 text, so these marks cannot be mistaken for part of a
// character.
constexpr uint8_t kPsf2Separator = 0xFF;
constexpr uint8_t kPsf2SequenceStart = 0xFE;

constexpr uint8_t kGzipMagic[] = {0x1F, 0x8B};

// Reads four bytes, lowest first: 20 00 00 00 (hex) gives 32. There is no bounds check, so the
// caller must first know that at + 4 bytes exist.
uint32_t Le32(std::span<const uint8_t> b, size_t at) {
  return uint32_t{b[at]} | (uint32_t{b[at + 1]} << 8) | (uint32_t{b[at + 2]} << 16) |
         (uint32_t{b[at + 3]} << 24);
}

bool StartsWith(std::span<const uint8_t> bytes, std::span<const uint8_t> magic) {
  return bytes.size() >= magic.size() && std::memcmp(bytes.data(), magic.data(), magic.size()) == 0;
}

// Inflates a gzip file; false with *why when it is damaged or inflates beyond kMaxFontBytes.
bool Gunzip(const std::string& in, std::vector<uint8_t>* out, std::string* why) {
  z_stream zs{};
  // 15 asks for the largest window (32 KB), and the added 16 makes zlib expect a gzip header and
  // trailer instead of its own format.
  if (inflateInit2(&zs, 15 + 16) != Z_OK) {
    *why = "cannot start inflating";
    return false;
  }
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
  // The cast to uInt loses nothing, since Load reads no more than kMaxFileBytes.
  zs.avail_in = static_cast<uInt>(in.size());
  out->clear();
  int status = Z_OK;
  while (status == Z_OK) {
    // Checked before the buffer grows, so the output never exceeds the limit however far the
    // stream would go on. Z_MEM_ERROR serves here as the mark that picks the message below.
    if (out->size() >= kMaxFontBytes) {
      status = Z_MEM_ERROR;
      break;
    }
    const size_t have = out->size();
    out->resize(std::min(kMaxFontBytes, have + 65536));
    // Set anew in each round, because resize may have moved the buffer.
    zs.next_out = out->data() + have;
    zs.avail_out = static_cast<uInt>(out->size() - have);
    status = inflate(&zs, Z_NO_FLUSH);
    // Cuts off what inflate left unused, so that size() is again the count of real bytes. A
    // 4100-byte font leaves 61436 of the first 65536 bytes free and the size drops to 4100.
    out->resize(out->size() - zs.avail_out);
    if (status == Z_BUF_ERROR && zs.avail_in == 0) break;  // the data ends before the stream
  }
  inflateEnd(&zs);
  // Only a stream that reached its end counts as success; output from a stream that stops early is
  // not used by Load.
  if (status == Z_STREAM_END) return true;
  *why = status == Z_MEM_ERROR ? "inflates to more than " + std::to_string(kMaxFontBytes >> 20) +
                                     " MB, which is no console font"
                               : "damaged or cut-off gzip data";
  return false;
}

// One UTF-8 character from bytes[*at], moving *at past it; nullopt (moving past one byte) for
// a byte that starts no well-formed character.
std::optional<char32_t> NextUtf8(std::span<const uint8_t> bytes, size_t* at) {
  const uint8_t lead = bytes[(*at)++];
  int more = 0;
  char32_t ch = 0;
  if (lead < 0x80) return lead;
  // The lead byte's top bits tell how many bytes follow, its low bits start the value. E2 96 88
  // (hex) gives 2, then 0x96 and 0x88 add six bits each: U+2588.
  if ((lead & 0xE0) == 0xC0) {
    more = 1;
    ch = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    more = 2;
    ch = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    more = 3;
    ch = lead & 0x07;
  } else {
    return std::nullopt;
  }
  if (*at + static_cast<size_t>(more) > bytes.size()) return std::nullopt;
  for (int i = 0; i < more; ++i) {
    const uint8_t next = bytes[*at + static_cast<size_t>(i)];
    // *at still stands just behind the lead byte here, so the byte that broke the character is
    // read again by the caller. In a table that byte may be the separator, which must not be
    // swallowed.
    if ((next & 0xC0) != 0x80) return std::nullopt;
    ch = (ch << 6) | (next & 0x3F);
  }
  *at += static_cast<size_t>(more);
  if (ch > 0x10FFFF) return std::nullopt;
  return ch;
}

}  // namespace

std::optional<PsfFont> PsfFont::Load(const std::filesystem::path& path, std::string* error) {
  auto fail = [&](const std::string& why) -> std::optional<PsfFont> {
    if (error) *error = path.string() + ": " + why;
    return std::nullopt;
  };
  const pc::SmallFile file = pc::ReadSmallFile(path, kMaxFileBytes);
  if (file.outcome != pc::HostRead::kRead) return fail(pc::SmallFileProblem(file, kMaxFileBytes));
  const std::span<const uint8_t> raw(reinterpret_cast<const uint8_t*>(file.bytes.data()),
                                     file.bytes.size());
  std::vector<uint8_t> inflated;
  std::string why;
  if (StartsWith(raw, kGzipMagic) && !Gunzip(file.bytes, &inflated, &why)) return fail(why);
  // Parse copies the glyphs into the font, so the result does not depend on the file bytes or on
  // the inflated buffer, which both end with this call.
  std::optional<PsfFont> font =
      Parse(StartsWith(raw, kGzipMagic) ? std::span<const uint8_t>(inflated) : raw, &why);
  if (!font) return fail(why);
  return font;
}

std::optional<PsfFont> PsfFont::Parse(std::span<const uint8_t> bytes, std::string* error) {
  auto fail = [&](const std::string& why) -> std::optional<PsfFont> {
    if (error) *error = why;
    return std::nullopt;
  };
  PsfFont font;
  size_t glyphs_at = 0;
  bool has_table = false;
  bool psf2 = false;
  // The length is tested together with the magic, so the header reads that follow stay inside
  // bytes.
  if (StartsWith(bytes, kPsf1Magic) && bytes.size() >= kPsf1HeaderBytes) {
    const uint8_t mode = bytes[2];
    font.glyph_count_ = (mode & kPsf1Mode512) ? 512 : 256;
    font.width_ = 8;
    font.height_ = bytes[3];
    glyphs_at = kPsf1HeaderBytes;
    has_table = (mode & (kPsf1ModeTable | kPsf1ModeSequences)) != 0;
  } else if (StartsWith(bytes, kPsf2Magic) && bytes.size() >= kPsf2HeaderBytes) {
    psf2 = true;
    const uint32_t header_bytes = Le32(bytes, 8);
    const uint32_t flags = Le32(bytes, 12);
    const uint32_t count = Le32(bytes, 16);
    const uint32_t glyph_bytes = Le32(bytes, 20);
    const uint32_t height = Le32(bytes, 24);
    const uint32_t width = Le32(bytes, 28);
    // Must come before the glyph size check: with both sides at most 64, the product there cannot
    // overflow.
    if (width < 1 || width > kMaxGlyphSide || height < 1 || height > kMaxGlyphSide) {
      return fail("glyphs of " + std::to_string(width) + " x " + std::to_string(height) +
                  " pixels (each side 1 to " + std::to_string(kMaxGlyphSide) + ")");
    }
    // Rows are padded to whole bytes: a glyph 12 wide and 24 high needs 2 x 24 = 48 bytes. Pixel
    // relies on this layout.
    if (glyph_bytes != height * ((width + 7) / 8)) {
      return fail("a glyph size of " + std::to_string(glyph_bytes) + " bytes for " +
                  std::to_string(width) + " x " + std::to_string(height) + " pixels");
    }
    if (header_bytes < kPsf2HeaderBytes || header_bytes > bytes.size()) {
      return fail("a header size of " + std::to_string(header_bytes) + " bytes");
    }
    // Each glyph takes at least one byte, so a count above the file's size cannot be true. This
    // also bounds the count before it is multiplied.
    if (count < 1 || count > bytes.size()) return fail(std::to_string(count) + " glyphs");
    font.glyph_count_ = static_cast<int>(count);
    font.width_ = static_cast<int>(width);
    font.height_ = static_cast<int>(height);
    // The glyphs start where the header says it ends, which lets a longer header than the 32 bytes
    // read here pass.
    glyphs_at = header_bytes;
    has_table = (flags & kPsf2FlagTable) != 0;
  } else {
    return fail("not a PC Screen Font (version 1 or 2)");
  }
  // Matters for version 1, whose height is a plain byte from 0 to 255; version 2 was checked
  // above.
  if (font.height_ < 1 || font.height_ > kMaxGlyphSide) {
    return fail("glyphs " + std::to_string(font.height_) + " pixels high");
  }
  font.row_bytes_ = static_cast<size_t>((font.width_ + 7) / 8);
  font.glyph_bytes_ = font.row_bytes_ * static_cast<size_t>(font.height_);
  // A version 1 font with 256 glyphs of 8 x 16 ends at 4 + 16 x 256 = 4100. The table, if there is
  // one, begins there.
  const size_t glyphs_end = glyphs_at + font.glyph_bytes_ * static_cast<size_t>(font.glyph_count_);
  if (glyphs_end > bytes.size()) {
    return fail("the file ends inside the glyphs (" + std::to_string(bytes.size()) +
                " bytes, the glyphs need " + std::to_string(glyphs_end) + ")");
  }
  font.glyphs_.assign(bytes.begin() + static_cast<ptrdiff_t>(glyphs_at),
                      bytes.begin() + static_cast<ptrdiff_t>(glyphs_end));
  if (!has_table) return font;

  // The table lists each glyph's characters, then its character sequences (combined
  // characters, left out here), up to a separator. A table cut short maps what it holds.
  size_t at = glyphs_end;
  // One pass for each glyph, in glyph order; the inner loop ends at the glyph's separator or at
  // the end of the bytes.
  for (int glyph = 0; glyph < font.glyph_count_ && at < bytes.size(); ++glyph) {
    bool in_sequences = false;
    while (at < bytes.size()) {
      std::optional<char32_t> ch;
      if (psf2) {
        if (bytes[at] == kPsf2Separator) {
          ++at;
          break;
        }
        if (bytes[at] == kPsf2SequenceStart) {
          ++at;
          in_sequences = true;
          continue;
        }
        // Characters inside sequences are decoded too, though not stored, so that at moves on by
        // whole characters to the separator.
        ch = NextUtf8(bytes, &at);
      } else {
        // A single byte left over is no entry; moving at to the end stops both loops.
        if (at + 2 > bytes.size()) {
          at = bytes.size();
          break;
        }
        const auto value = static_cast<uint16_t>(bytes[at] | (bytes[at + 1] << 8));
        at += 2;
        if (value == kPsf1Separator) break;
        if (value == kPsf1SequenceStart) {
          in_sequences = true;
          continue;
        }
        ch = value;
      }
      // try_emplace keeps an entry that is already there, so the lowest glyph number wins when
      // several glyphs list one character.
      if (ch && !in_sequences) font.glyph_of_.try_emplace(*ch, glyph);
    }
  }
  return font;
}

std::optional<int> PsfFont::GlyphFor(char32_t ch) const {
  const auto it = glyph_of_.find(ch);
  if (it == glyph_of_.end()) return std::nullopt;
  return it->second;
}

std::array<int, 256> Cp437GlyphTable(const PsfFont& font) {
  std::array<int, 256> table{};
  // Without an entry for the space, glyph 32 is taken, or glyph 0 in a font too small to have it.
  const int blank = font.GlyphFor(U' ').value_or(' ' < font.glyph_count() ? ' ' : 0);
  const int missing = font.GlyphFor(U'\uFFFD').value_or(font.GlyphFor(U'?').value_or(blank));
  for (int ch = 0; ch < 256; ++ch) {
    // A font whose table gave no single characters counts as having none, and also goes by glyph
    // number. In a 128-glyph font, byte 200 becomes the blank.
    if (!font.has_unicode_table()) {
      table[ch] = ch < font.glyph_count() ? ch : blank;
    } else {
      table[ch] = font.GlyphFor(pc::Cp437ToUnicode(static_cast<uint8_t>(ch))).value_or(missing);
    }
  }
  return table;
}

void DrawCp437Text(RgbImage& picture, const PsfFont& font, const std::array<int, 256>& glyphs,
                   int x, int y, std::string_view text, Rgb colour) {
  for (const char c : text) {
    // char may be signed: without the cast, bytes from 128 up could become negative indexes.
    const int glyph = glyphs[static_cast<uint8_t>(c)];
    for (int gy = 0; gy < font.height(); ++gy) {
      for (int gx = 0; gx < font.width(); ++gx) {
        const int px = x + gx, py = y + gy;
        // Set does no bounds check, so each pixel is tested here; a glyph partly off the picture
        // still draws its visible part.
        if (px < 0 || py < 0 || px >= picture.width() || py >= picture.height()) continue;
        if (font.Pixel(glyph, gx, gy)) picture.Set(px, py, colour);
      }
    }
    x += font.width();
  }
}

}  // namespace image
