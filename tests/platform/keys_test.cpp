// The US key table and the code page 437 glyphs.
#include "platform/keys.h"

#include <gtest/gtest.h>

#include "platform/cp437.h"

namespace pc {
namespace {

// Checks two lookups: characters to 16-bit key words, and code page 437 bytes to Unicode text. A
// key word holds the scan code in its high byte and the character in its low byte, so 'a' is
// 0x1E61: key 0x1E, character 0x61. Literal tables fix chosen entries, and loops over whole ranges
// check the rules that the remaining entries must also keep.
TEST(KeyTableTest, PrintableCharactersGiveTheirScanCodes) {
  // Both characters of one key share its scan code: 'y' and 'Y' both have 0x15. Enter, Backspace
  // and Tab answer with their own keys, so '\b' is 0x0E08 although Ctrl-H carries the same
  // character 8.
  const std::pair<char, uint16_t> cases[] = {
      {'a', 0x1E61},  {'y', 0x1579},  {'Y', 0x1559},    {'z', 0x2C7A},    {'Z', 0x2C5A},
      {'m', 0x326D},  {'q', 0x1071},  {'1', 0x0231},    {'9', 0x0A39},    {'0', 0x0B30},
      {'!', 0x0221},  {'@', 0x0340},  {'#', 0x0423},    {'$', 0x0524},    {'%', 0x0625},
      {'^', 0x075E},  {'&', 0x0826},  {'*', 0x092A},    {'(', 0x0A28},    {')', 0x0B29},
      {'-', 0x0C2D},  {'_', 0x0C5F},  {'=', 0x0D3D},    {'+', 0x0D2B},    {'[', 0x1A5B},
      {'{', 0x1A7B},  {']', 0x1B5D},  {'}', 0x1B7D},    {';', 0x273B},    {':', 0x273A},
      {'\'', 0x2827}, {'"', 0x2822},  {'`', 0x2960},    {'~', 0x297E},    {'\\', 0x2B5C},
      {'|', 0x2B7C},  {',', 0x332C},  {'<', 0x333C},    {'.', 0x342E},    {'>', 0x343E},
      {'/', 0x352F},  {'?', 0x353F},  {' ', 0x3920},    {'\r', 0x1C0D},   {'\x1B', 0x011B},
      {'\b', 0x0E08}, {'\t', 0x0F09}, {'\x19', 0x1519}, {'\x01', 0x1E01},
  };
  for (const auto& [ch, word] : cases) {
    const std::optional<uint16_t> key = keys::ForChar(static_cast<uint8_t>(ch));
    // An empty optional must end the test here, because the next line dereferences it.
    ASSERT_TRUE(key.has_value()) << static_cast<int>(ch);
    EXPECT_EQ(*key, word) << "character " << static_cast<int>(ch);
  }
}

TEST(KeyTableTest, EveryPrintableCharacterHasAKeyAndHighBytesHaveNone) {
  for (int ch = 0x20; ch <= 0x7E; ++ch) {
    const std::optional<uint16_t> key = keys::ForChar(static_cast<uint8_t>(ch));
    ASSERT_TRUE(key.has_value()) << ch;
    EXPECT_EQ(*key & 0xFF, ch);
    EXPECT_NE(*key >> 8, 0) << "character " << ch << " has no scan code";
  }
  for (int ch = 0x80; ch <= 0xFF; ++ch) EXPECT_FALSE(keys::ForChar(static_cast<uint8_t>(ch)));
}

TEST(KeyTableTest, CtrlAndAltKeys) {
  // The low byte is the letter's place in the alphabet: y is the 25th, 0x19.
  EXPECT_EQ(keys::Ctrl('y'), 0x1519);
  EXPECT_EQ(keys::Ctrl('A'), 0x1E01);
  EXPECT_EQ(keys::Ctrl('z'), 0x2C1A);
  EXPECT_FALSE(keys::Ctrl('1'));
  EXPECT_EQ(keys::Alt('x'), 0x2D00);
  EXPECT_EQ(keys::Alt('F'), 0x2100);
  // Alt with a digit does not reuse the digit's scan code: '1' alone has 0x02, with Alt 0x78. '0'
  // comes last, at 0x81.
  EXPECT_EQ(keys::Alt('1'), 0x7800);
  EXPECT_EQ(keys::Alt('0'), 0x8100);
  EXPECT_FALSE(keys::Alt('!'));
  // Every Ctrl-letter carries the scan code of its letter.
  for (char c = 'a'; c <= 'z'; ++c) {
    EXPECT_EQ(*keys::Ctrl(c) >> 8, *keys::ForChar(static_cast<uint8_t>(c)) >> 8) << c;
    EXPECT_EQ(*keys::Alt(c) >> 8, *keys::ForChar(static_cast<uint8_t>(c)) >> 8) << c;
  }
}

TEST(KeyTableTest, ExtendedKeysHaveCharacterZero) {
  const std::pair<const char*, uint16_t> cases[] = {
      {"Up", keys::kUp},
      {"Down", keys::kDown},
      {"Left", keys::kLeft},
      {"Right", keys::kRight},
      {"Home", keys::kHome},
      {"End", keys::kEnd},
      {"PgUp", keys::kPgUp},
      {"PgDn", keys::kPgDn},
      {"Ins", keys::kIns},
      {"Del", keys::kDel},
      {"Shift-Tab", keys::kShiftTab},
      {"Ctrl-Left", keys::kCtrlLeft},
      {"Ctrl-Right", keys::kCtrlRight},
      {"F1", keys::F(1)},
      {"F10", keys::F(10)},
  };
  // Matched to the cases by index, so both lists must keep the same order and length.
  const uint16_t expected[] = {0x4800, 0x5000, 0x4B00, 0x4D00, 0x4700, 0x4F00, 0x4900, 0x5100,
                               0x5200, 0x5300, 0x0F00, 0x7300, 0x7400, 0x3B00, 0x4400};
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(cases[i].second, expected[i]) << cases[i].first;
  }
  // The scan codes run on from 0x3B: for n = 10, 0x3A + 10 is 0x44, giving 0x4400.
  for (int n = 1; n <= 10; ++n) EXPECT_EQ(keys::F(n), (0x3A + n) << 8);
  // Unlike the keys above, these four carry a character in the low byte.
  EXPECT_EQ(keys::kEnter, 0x1C0D);
  EXPECT_EQ(keys::kEsc, 0x011B);
  EXPECT_EQ(keys::kBackspace, 0x0E08);
  EXPECT_EQ(keys::kTab, 0x0F09);
}

TEST(Cp437Test, FramesShadesBlocksArrowsAndTheDiamond) {
  const std::pair<uint8_t, const char*> cases[] = {
      {0xC9, "╔"}, {0xBB, "╗"}, {0xC8, "╚"}, {0xBC, "╝"},      {0xCD, "═"}, {0xBA, "║"},
      {0xDA, "┌"}, {0xBF, "┐"}, {0xC0, "└"}, {0xD9, "┘"},      {0xC4, "─"}, {0xB3, "│"},
      {0xC3, "├"}, {0xB4, "┤"}, {0xC2, "┬"}, {0xC1, "┴"},      {0xC5, "┼"}, {0xCC, "╠"},
      {0xB9, "╣"}, {0xCB, "╦"}, {0xCA, "╩"}, {0xCE, "╬"},      {0xD5, "╒"}, {0xB8, "╕"},
      {0xB0, "░"}, {0xB1, "▒"}, {0xB2, "▓"}, {0xDB, "█"},      {0xDC, "▄"}, {0xDF, "▀"},
      {0xDD, "▌"}, {0xDE, "▐"}, {0xFE, "■"}, {0x18, "↑"},      {0x19, "↓"}, {0x1A, "→"},
      {0x1B, "←"}, {0x10, "►"}, {0x11, "◄"}, {0x1E, "▲"},      {0x1F, "▼"}, {0x04, "♦"},
      {0x12, "↕"}, {0xFA, "·"}, {0xF9, "∙"}, {0x00, " "},      {0x20, " "}, {'A', "A"},
      {0x7F, "⌂"}, {0x81, "ü"}, {0xE1, "ß"}, {0xFF, "\u00A0"},
  };
  for (const auto& [byte, text] : cases) {
    std::string out;
    // The glyph is appended to what the string holds, so each case starts with an empty one.
    AppendCp437Utf8(out, byte);
    // Without the cast the stream would print the byte as a character instead of a number.
    EXPECT_EQ(out, text) << "byte " << std::hex << static_cast<int>(byte);
  }
  EXPECT_EQ(Cp437ToUtf8("\xC9\xCD\xBB"), "╔═╗");
  EXPECT_EQ(Cp437ToUnicode(0x04), U'\u2666');
}

TEST(Cp437Test, EveryByteMapsToOneDistinctCharacterAboveTheControls) {
  // Byte 0 is left out because it shows as a space, just as 0x20 does.
  for (int a = 0x01; a <= 0xFF; ++a) {
    // Low bytes are glyphs here, not control codes: 0x04 gives U+2666.
    EXPECT_GE(Cp437ToUnicode(static_cast<uint8_t>(a)), 0x20u) << a;
    // Starting above a compares each pair once and never a byte with itself.
    for (int b = a + 1; b <= 0xFF; ++b) {
      if (a == 0x20 || b == 0x20) continue;
      EXPECT_NE(Cp437ToUnicode(static_cast<uint8_t>(a)), Cp437ToUnicode(static_cast<uint8_t>(b)))
          << a << " and " << b;
    }
  }
}

}  // namespace
}  // namespace pc
