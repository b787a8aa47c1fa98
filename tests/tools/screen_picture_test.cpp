#include "tools/screenshot/screen_picture.h"

#include <gtest/gtest.h>

#include "tests/image/psf_fixture.h"

namespace {

using image::Rgb;
using shots::CellColors;
using shots::ColorsOf;
using shots::kPcColors;
using shots::ScreenCapture;

constexpr Rgb kBlack{0, 0, 0}, kBlue{0, 0, 0xAA}, kBrown{0xAA, 0x55, 0}, kGrey{0xAA, 0xAA, 0xAA},
    kWhite{0xFF, 0xFF, 0xFF}, kYellow{0xFF, 0xFF, 0x55}, kRed{0xAA, 0, 0};

TEST(ScreenPicture, AttributeColours) {
  const struct {
    uint8_t attr;
    bool mono;
    CellColors colors;
  } cases[] = {
      {0x1E, false, {kYellow, kBlue}},
      {0x06, false, {kBrown, kBlack}},  // brown, not dark yellow
      {0x9E, false, {kYellow, kBlue}},  // bit 7 blinks: the background stays dark
      {0xF4, false, {kRed, kGrey}},     // white would be a bright background
      {0x08, false, {kPcColors[8], kBlack}},
      {0x07, true, {kGrey, kBlack}},
      {0x0F, true, {kWhite, kBlack}},
      {0x70, true, {kBlack, kGrey}},        // reverse
      {0x01, true, {kGrey, kBlack, true}},  // underline
      {0x00, true, {kBlack, kBlack}},       // nothing shows
      {0x77, true, {kGrey, kGrey}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ColorsOf(c.attr, c.mono), c.colors) << std::hex << int(c.attr) << " mono " << c.mono;
  }
}

// An 8 × 4 font: a blank, a full block for 'A', a left bar for '│' (U+2502), a dot for '?'.
image::PsfFont TinyFont() {
  const std::vector<uint8_t> glyphs = {0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF,
                                       0x80, 0x80, 0x80, 0x80, 0x00, 0x18, 0x00, 0x00};
  std::string error;
  auto font = image::PsfFont::Parse(
      imagetest::Psf2(8, 4, 4, glyphs, {" ", "A", "\xE2\x94\x82", "?"}), &error);
  EXPECT_TRUE(font) << error;
  return *font;
}

TEST(ScreenPicture, GlyphsThroughCodePage437) {
  const std::array<int, 256> table = shots::GlyphTable(TinyFont());
  EXPECT_EQ(table[' '], 0);
  EXPECT_EQ(table['A'], 1);
  EXPECT_EQ(table[0xB3], 2);  // code page 437's vertical line
  EXPECT_EQ(table['B'], 3);   // not in the font: its '?'
  EXPECT_EQ(table[0x00], 0);  // shows as a blank

  // A font without a table is in the PC's order.
  std::vector<uint8_t> rows(256 * 2);
  std::string error;
  const auto plain = image::PsfFont::Parse(imagetest::Psf1(2, rows), &error);
  ASSERT_TRUE(plain) << error;
  EXPECT_EQ(shots::GlyphTable(*plain)[0xB3], 0xB3);
}

TEST(ScreenPicture, CellsAndCursor) {
  ScreenCapture screen = ScreenCapture::Blank(2, 3, 0x07);
  screen.Set(0, 0, 'A', 0x1E);
  screen.Set(0, 1, 0xB3, 0x9E);
  screen.Set(1, 2, 'B', 0x4F);
  screen.cursor_row = 1;
  screen.cursor_col = 1;
  screen.cursor = pc::CursorLook::Underline;
  const image::RgbImage picture = shots::RenderScreen(screen, TinyFont());
  ASSERT_EQ(picture.width(), 24);
  ASSERT_EQ(picture.height(), 8);
  // 'A' is all foreground; the bar only in its left column; '?' a dot in row 1.
  EXPECT_EQ(picture.At(0, 0), kYellow);
  EXPECT_EQ(picture.At(7, 3), kYellow);
  EXPECT_EQ(picture.At(8, 2), kYellow);
  EXPECT_EQ(picture.At(9, 2), kBlue);
  EXPECT_EQ(picture.At(19, 5), kWhite);
  EXPECT_EQ(picture.At(16, 5), kRed);
  EXPECT_EQ(picture.At(19, 4), kRed);
  // The cursor: the two lines above the last of its cell, in the cell's foreground.
  for (int y = 4; y < 8; ++y) {
    EXPECT_EQ(picture.At(12, y), y == 5 || y == 6 ? kGrey : kBlack) << y;
  }

  screen.cursor = pc::CursorLook::Hidden;
  EXPECT_EQ(shots::RenderScreen(screen, TinyFont()).At(12, 5), kBlack);
  screen.cursor = pc::CursorLook::Block;
  EXPECT_EQ(shots::RenderScreen(screen, TinyFont()).At(12, 4), kGrey);
  screen.cursor_row = 2;  // below the screen
  EXPECT_EQ(shots::RenderScreen(screen, TinyFont()).At(12, 4), kBlack);
}

TEST(ScreenPicture, TextCutsTrailingBlanks) {
  ScreenCapture screen = ScreenCapture::Blank(2, 4, 0x07);
  screen.Set(0, 0, 0xC9, 0x07);
  screen.Set(0, 1, 'x', 0x07);
  screen.Set(1, 3, 0x01, 0x07);
  EXPECT_EQ(screen.Text(), "╔x\n   ☺\n");
}

}  // namespace
