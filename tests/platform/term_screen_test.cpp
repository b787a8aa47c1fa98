/*
 * Checks how PC colour numbers and attribute bytes become what a terminal can show. Both tests run
 * tables against free functions, so no terminal is opened. The first takes a colour number alone
 * at three depths; the second takes whole attribute bytes, where depth and the monochrome flag
 * decide whether brightness becomes a colour or bold.
 */
#include "platform/term_screen.h"

#include <gtest/gtest.h>

namespace pc {
namespace {

// The two orders swap the red and blue bits and keep the bright bit: PC 1 is terminal 4, PC 9 is
// 12.
TEST(TerminalColors, PcOrderBecomesTerminalOrderAndBrownStaysBrown) {
  // PC: 0 black, 1 blue, 2 green, 3 cyan, 4 red, 5 magenta, 6 brown, 7 light grey, 8-15 bright.
  const int sixteen[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
  for (int c = 0; c < 16; ++c) {
    EXPECT_EQ(TerminalColor(c, ColorDepth::Sixteen), sixteen[c]) << "PC colour " << c;
    // Without the bright bit, yellow falls together with brown: 14 maps to 11, and 11 & 7 is 3.
    EXPECT_EQ(TerminalColor(c, ColorDepth::Eight), sixteen[c] & 7) << "PC colour " << c;
    EXPECT_EQ(TerminalColor(c, ColorDepth::Full256), c == 6 ? 130 : sixteen[c])
        << "PC colour " << c;
  }
}

TEST(TerminalColors, AttributeLooks) {
  struct Case {
    uint8_t attribute;
    bool monochrome;
    ColorDepth depth;
    CellLook look;
  };
  auto look = [](int fg, int bg) {
    CellLook l;
    l.fg = fg;
    l.bg = bg;
    return l;
  };
  auto with = [](CellLook l, auto member, bool value = true) {
    l.*member = value;
    return l;
  };
  using D = ColorDepth;
  // Bits 0-3 are the foreground, 4-6 the background, 7 blink: 8Eh is 14 on 0, so terminal 11 on 0,
  // blinking. At eight colours 08h also ends as 0 on 0, but must come out bold, not invisible like
  // 11h.
  const std::vector<Case> cases = {
      {0x1F, false, D::Sixteen, look(15, 4)},                             // white on blue
      {0x06, false, D::Full256, look(130, 0)},                            // brown
      {0x60, false, D::Full256, look(0, 130)},                            // on brown
      {0x8E, false, D::Sixteen, with(look(11, 0), &CellLook::blink)},     // blinking yellow
      {0x0E, false, D::Eight, with(look(3, 0), &CellLook::bold)},         // bright as bold
      {0x08, false, D::Eight, with(look(0, 0), &CellLook::bold)},         // dark grey shows
      {0x11, false, D::Sixteen, with(look(4, 4), &CellLook::invisible)},  // blue on blue
      {0x70, false, D::None, with(look(7, 0), &CellLook::reverse)},       // no colours
      {0x07, true, D::Sixteen, look(7, 0)},                               // mono normal
      {0x0F, true, D::Sixteen, look(15, 0)},                              // mono intense
      {0x0F, true, D::Eight, with(look(7, 0), &CellLook::bold)},
      {0x70, true, D::Sixteen, with(look(7, 0), &CellLook::reverse)},    // mono reverse
      {0x01, true, D::Sixteen, with(look(7, 0), &CellLook::underline)},  // mono underline
      {0x09, true, D::Sixteen, with(look(15, 0), &CellLook::underline)},
      {0x00, true, D::Sixteen, with(look(7, 0), &CellLook::invisible)},  // mono nothing
      {0x87, true, D::Sixteen, with(look(7, 0), &CellLook::blink)},
  };
  for (const Case& c : cases) {
    // Without the cast the uint8_t would print as a character.
    EXPECT_EQ(LookForAttribute(c.attribute, c.monochrome, c.depth), c.look)
        << "attribute " << std::hex << int(c.attribute) << (c.monochrome ? " mono" : " colour")
        << " depth " << static_cast<int>(c.depth);
  }
}

}  // namespace
}  // namespace pc
