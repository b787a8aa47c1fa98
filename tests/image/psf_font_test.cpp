/*
 * Builds console fonts in memory with the fixture's Psf1 and Psf2, parses them, and checks the
 * glyph found for a character and single pixels of its picture. Damaged fonts must be refused with
 * an error that tells the problem. The tests on PsfFile put the same kind of bytes on disk, plain
 * or gzipped, and go through Load, whose errors must also begin with the path.
 */
#include "image/psf_font.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>

#include "tests/image/psf_fixture.h"

namespace {

using image::PsfFont;
using imagetest::Psf1;
using imagetest::Psf2;

// 256 glyphs two rows high: glyph g is the rows g and 255 - g.
std::vector<uint8_t> CountingGlyphs() {
  std::vector<uint8_t> bytes;
  // The two rows are complements, so a test that knows row 0 also knows row 1, and no two glyphs
  // are alike.
  for (int g = 0; g < 256; ++g) bytes.insert(bytes.end(), {uint8_t(g), uint8_t(255 - g)});
  return bytes;
}

PsfFont MustParse(const std::vector<uint8_t>& bytes) {
  std::string error;
  std::optional<PsfFont> font = PsfFont::Parse(bytes, &error);
  // An ASSERT cannot be used here, as it returns without a value. After a failed parse the caller
  // goes on with a default font, so its own checks may fail too; this first message is the one to
  // read.
  EXPECT_TRUE(font) << error;
  return font ? *font : PsfFont{};
}

TEST(PsfFont, Version1GlyphsAndTable) {
  std::vector<std::vector<uint16_t>> table(256);
  table[0x41] = {0x0041, 0x00C0};          // two characters on one glyph
  table[0x42] = {0xFFFE, 0x0041, 0x0301};  // only a sequence: A with an accent
  table[0x43] = {0x0041};                  // A again: the first glyph keeps it
  table[0xB3] = {0x2502};
  const PsfFont font = MustParse(Psf1(2, CountingGlyphs(), table));
  EXPECT_EQ(font.width(), 8);
  EXPECT_EQ(font.height(), 2);
  EXPECT_EQ(font.glyph_count(), 256);
  EXPECT_TRUE(font.has_unicode_table());
  EXPECT_EQ(font.GlyphFor(U'A'), 0x41);
  EXPECT_EQ(font.GlyphFor(U'\u00C0'), 0x41);
  EXPECT_EQ(font.GlyphFor(U'\u2502'), 0xB3);
  EXPECT_EQ(font.GlyphFor(U'\u0301'), std::nullopt);
  // Glyph 42h sits at the code of B, but its entry names only a sequence. With a table present,
  // the position of a glyph does not count as its character.
  EXPECT_EQ(font.GlyphFor(U'B'), std::nullopt);
  // Glyph B3h: rows 10110011 and 01001100, leftmost pixel in the top bit.
  const bool row0[8] = {1, 0, 1, 1, 0, 0, 1, 1};
  for (int x = 0; x < 8; ++x) {
    EXPECT_EQ(font.Pixel(0xB3, x, 0), row0[x]) << x;
    EXPECT_EQ(font.Pixel(0xB3, x, 1), !row0[x]) << x;
  }
}

TEST(PsfFont, Version2WideGlyphsAndUtf8Table) {
  // Three glyphs 10 pixels wide (two bytes a row), 1 row high.
  const std::vector<uint8_t> glyphs = {0x00, 0x00, 0x80, 0x40, 0xFF, 0xC0};
  // Each row is padded to whole bytes: 80h 40h sets pixels 0 and 9, and the low six bits of the
  // second byte are unused. The second entry is split into two literals because the e after \xFE
  // would otherwise be read as another hex digit.
  const PsfFont font = MustParse(Psf2(10, 1, 3, glyphs,
                                      {"?",
                                       "\xE2\x82\xAC\xFE"
                                       "e\xCC\x81",  // the euro sign, then a sequence
                                       "\x80x"}));   // a stray continuation byte is passed over
  EXPECT_EQ(font.width(), 10);
  EXPECT_EQ(font.glyph_count(), 3);
  EXPECT_EQ(font.GlyphFor(U'?'), 0);
  EXPECT_EQ(font.GlyphFor(U'\u20AC'), 1);
  EXPECT_EQ(font.GlyphFor(U'e'), std::nullopt);
  EXPECT_EQ(font.GlyphFor(U'x'), 2);
  EXPECT_TRUE(font.Pixel(1, 0, 0));
  EXPECT_FALSE(font.Pixel(1, 1, 0));
  EXPECT_TRUE(font.Pixel(1, 9, 0));  // the second byte's second bit
  EXPECT_FALSE(font.Pixel(1, 8, 0));
  EXPECT_TRUE(font.Pixel(2, 9, 0));
}

TEST(PsfFont, WithoutTable) {
  const PsfFont font = MustParse(Psf1(2, CountingGlyphs()));
  EXPECT_FALSE(font.has_unicode_table());
  // Glyph 41h exists, yet without a table no character is mapped to it.
  EXPECT_EQ(font.GlyphFor(U'A'), std::nullopt);
}

TEST(PsfFont, RefusesDamagedFonts) {
  const std::vector<uint8_t> good1 = Psf1(2, CountingGlyphs());
  const std::vector<uint8_t> cut1(good1.begin(), good1.end() - 1);
  std::vector<uint8_t> bad_size = Psf2(8, 2, 1, {1, 2});
  // Byte 20 is the low byte of the glyph size, after the magic and four 32-bit fields. The fixture
  // wrote 2 there, for two rows of one byte.
  bad_size[20] = 3;  // glyph bytes that do not match 8 × 2
  std::vector<uint8_t> big_header = Psf2(8, 2, 1, {1, 2});
  // Byte 8 is the low byte of the header size; the whole file has only 34 bytes, 32 of header and
  // 2 of glyph.
  big_header[8] = 200;
  // Each font should break one rule only, so that the expected message is the one reported. The
  // font 65 wide, for example, has the right 9 bytes for its single row, and only its width is at
  // fault.
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* error;
  } cases[] = {
      {"empty", {}, "not a PC Screen Font"},
      {"other magic", {'P', 'K', 3, 4, 0, 0, 0, 0}, "not a PC Screen Font"},
      {"version 1 cut in its glyphs", cut1, "the file ends inside the glyphs"},
      {"version 1 of height 0", Psf1(0, {}), "glyphs 0 pixels high"},
      {"version 2 cut in its glyphs", Psf2(8, 2, 2, {1, 2, 3}), "the file ends inside the glyphs"},
      {"version 2 glyph size", bad_size, "a glyph size of 3 bytes"},
      {"version 2 width 0", Psf2(0, 2, 1, {}), "glyphs of 0 x 2 pixels"},
      {"version 2 width 65", Psf2(65, 1, 1, std::vector<uint8_t>(9)), "glyphs of 65 x 1 pixels"},
      {"version 2 header past the end", big_header, "a header size of 200 bytes"},
      {"version 2 no glyphs", Psf2(8, 2, 0, {}), "0 glyphs"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(PsfFont::Parse(c.bytes, &error)) << c.name;
    EXPECT_NE(error.find(c.error), std::string::npos) << c.name << ": " << error;
  }
}

class PsfFile : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = std::filesystem::temp_directory_path() / ("zampsf-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }
  std::filesystem::path Gzip(const std::string& name, const std::vector<uint8_t>& bytes) {
    const auto path = folder_ / name;
    gzFile out = gzopen(path.c_str(), "wb");
    gzwrite(out, bytes.data(), static_cast<unsigned>(bytes.size()));
    // Closing writes out the rest of the compressed data, so it must come before anyone reads the
    // path.
    gzclose(out);
    return path;
  }
  std::filesystem::path folder_;
};

TEST_F(PsfFile, LoadsGzipAndPlainFiles) {
  // The table has an entry for glyph 0 only and then ends; the other 255 glyphs have none, and the
  // font must still load.
  const std::vector<uint8_t> bytes = Psf1(2, CountingGlyphs(), {{0x263A}});
  const auto plain = folder_ / "plain.psf";
  std::ofstream(plain, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  for (const auto& path : {plain, Gzip("font.psf.gz", bytes)}) {
    std::string error;
    const std::optional<PsfFont> font = PsfFont::Load(path, &error);
    ASSERT_TRUE(font) << error;
    EXPECT_EQ(font->GlyphFor(U'\u263A'), 0) << path;
    // Glyph FFh is the last one, with its top row all set, so this shows that the glyphs were read
    // to their end.
    EXPECT_TRUE(font->Pixel(0xFF, 0, 0)) << path;
  }
}

TEST_F(PsfFile, NamesTheFileAndTheProblem) {
  const auto whole = Gzip("whole.gz", Psf1(2, CountingGlyphs()));
  std::ifstream in(whole, std::ios::binary);
  const std::string gz((std::istreambuf_iterator<char>(in)), {});
  const auto cut = folder_ / "cut.gz";
  // The start of the gzip data is kept, so the file is still recognised as gzip and fails while
  // being unpacked. In contrast, other.gz below unpacks without error, and it is the three bytes
  // inside that are refused.
  std::ofstream(cut, std::ios::binary) << gz.substr(0, gz.size() / 2);
  const struct {
    std::filesystem::path path;
    const char* error;
  } cases[] = {
      {folder_ / "missing.psf", "does not exist"},
      {folder_, "is a folder"},
      {cut, "damaged or cut-off gzip data"},
      {Gzip("other.gz", {1, 2, 3}), "not a PC Screen Font"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(PsfFont::Load(c.path, &error));
    EXPECT_EQ(error.rfind(c.path.string() + ": ", 0), 0u) << error;
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
  }
}

}  // namespace
