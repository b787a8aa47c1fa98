#include "platform/term_keys.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace pc {
namespace {

// Feeds the bytes at time 0, then lets the decoder go idle.
std::vector<InputEvent> Decode(const std::string& bytes) {
  TermKeyDecoder decoder;
  std::vector<InputEvent> out;
  decoder.Feed(bytes, 0, out);
  decoder.Idle(1000, out);
  return out;
}

std::vector<uint16_t> Keys(const std::vector<InputEvent>& events) {
  std::vector<uint16_t> keys;
  for (const InputEvent& e : events) {
    if (e.kind == InputEvent::Kind::Key) keys.push_back(e.key);
  }
  return keys;
}

std::string Printable(const std::string& bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    }
  }
  return out;
}

struct KeyCase {
  std::string bytes;
  std::vector<uint16_t> keys;
};

void ExpectKeys(const std::vector<KeyCase>& cases) {
  for (const KeyCase& c : cases) {
    EXPECT_EQ(Keys(Decode(c.bytes)), c.keys) << "input: " << Printable(c.bytes);
  }
}

TEST(TermKeyDecoder, PlainAndControlBytes) {
  ExpectKeys({
      {"a", {0x1E61}},
      {"A", {0x1E41}},
      {"1", {0x0231}},
      {"y", {0x1579}},
      {"Y", {0x1559}},
      {" ", {0x3920}},
      {"\r", {0x1C0D}},
      {"\x7F", {0x0E08}},
      {"\x08", {0x0E08}},
      {"\t", {0x0F09}},
      {"\x01", {0x1E01}},
      {"\x19", {0x1519}},
      {"\x1A", {0x2C1A}},
      {"\n", {0x1C0A}},
      {"ab", {0x1E61, 0x3062}},
  });
}

TEST(TermKeyDecoder, CursorAndEditingKeys) {
  ExpectKeys({
      {"\x1B[A", {0x4800}},  {"\x1B[B", {0x5000}},  {"\x1B[C", {0x4D00}},  {"\x1B[D", {0x4B00}},
      {"\x1BOA", {0x4800}},  {"\x1BOB", {0x5000}},  {"\x1BOC", {0x4D00}},  {"\x1BOD", {0x4B00}},
      {"\x1B[H", {0x4700}},  {"\x1BOH", {0x4700}},  {"\x1B[1~", {0x4700}}, {"\x1B[7~", {0x4700}},
      {"\x1B[F", {0x4F00}},  {"\x1BOF", {0x4F00}},  {"\x1B[4~", {0x4F00}}, {"\x1B[8~", {0x4F00}},
      {"\x1B[2~", {0x5200}}, {"\x1B[3~", {0x5300}}, {"\x1B[5~", {0x4900}}, {"\x1B[6~", {0x5100}},
      {"\x1BOM", {0x1C0D}},
  });
}

TEST(TermKeyDecoder, FunctionKeysOfXtermAndLinuxConsole) {
  ExpectKeys({
      {"\x1BOP", {0x3B00}},   {"\x1BOQ", {0x3C00}},   {"\x1BOR", {0x3D00}},
      {"\x1BOS", {0x3E00}},   {"\x1B[11~", {0x3B00}}, {"\x1B[12~", {0x3C00}},
      {"\x1B[13~", {0x3D00}}, {"\x1B[14~", {0x3E00}}, {"\x1B[[A", {0x3B00}},
      {"\x1B[[B", {0x3C00}},  {"\x1B[[C", {0x3D00}},  {"\x1B[[D", {0x3E00}},
      {"\x1B[[E", {0x3F00}},  {"\x1B[15~", {0x3F00}}, {"\x1B[17~", {0x4000}},
      {"\x1B[18~", {0x4100}}, {"\x1B[19~", {0x4200}}, {"\x1B[20~", {0x4300}},
      {"\x1B[21~", {0x4400}}, {"\x1B[23~", {0x8500}}, {"\x1B[24~", {0x8600}},
  });
}

TEST(TermKeyDecoder, ModifiedKeys) {
  ExpectKeys({
      {"\x1B[Z", {0x0F00}},      // Shift-Tab
      {"\x1B[1;5D", {0x7300}},   // Ctrl-Left
      {"\x1B[1;5C", {0x7400}},   // Ctrl-Right
      {"\x1BOd", {0x7300}},      // rxvt Ctrl-Left
      {"\x1BOc", {0x7400}},      // rxvt Ctrl-Right
      {"\x1B[1;5H", {0x7700}},   // Ctrl-Home
      {"\x1B[1;5F", {0x7500}},   // Ctrl-End
      {"\x1B[5;5~", {0x8400}},   // Ctrl-PgUp
      {"\x1B[6;5~", {0x7600}},   // Ctrl-PgDn
      {"\x1B[1;2A", {0x4800}},   // Shift-Up is Up
      {"\x1B[1;3B", {0xA000}},   // Alt-Down
      {"\x1B[1;2P", {0x5400}},   // Shift-F1
      {"\x1B[15;5~", {0x6200}},  // Ctrl-F5
      {"\x1B[21;3~", {0x7100}},  // Alt-F10
      {"\x1B[1;7D", {0x7300}},   // Ctrl-Alt-Left: Ctrl wins
  });
}

TEST(TermKeyDecoder, AltKeysAndLoneEscape) {
  ExpectKeys({
      {"\x1Bx", {0x2D00}},
      {"\x1BX", {0x2D00}},
      {"\x1B"
       "a",
       {0x1E00}},
      {"\x1B"
       "1",
       {0x7800}},
      {"\x1B", {0x011B}},
      {"\x1B\x1B", {0x011B, 0x011B}},
      {"\x1B[", {0x1A00}},  // Alt-[ alone
      {"\x1BO", {0x1800}},  // Alt-O alone
      {"\x1B\r", {0x011B, 0x1C0D}},
  });
}

TEST(TermKeyDecoder, SequencesThatAreNoKeysAreDropped) {
  ExpectKeys({
      {"\x1B[?62;1c"
       "a",
       {0x1E61}},  // device attributes report
      {"\x1B[200~"
       "b",
       {0x3062}},  // bracketed paste start
      {"\x1B[99~", {}},
      {"\x1B[I", {}},              // focus in
      {"\x1B[1;5E", {}},           // keypad 5
      {"\x1B[1 q", {}},            // intermediate byte
      {"\x1B[1;5", {}},            // unfinished at idle
      {"\x1B[12\x01", {0x1E01}},   // broken by a control byte, which still counts
      {"\xC3\xA9", {0x0082}},      // UTF-8 e-acute is code page 437 82h
      {"\xE2\x96\x91", {0x00B0}},  // light shade
      {"\xE2\x82\xAC", {}},        // the euro sign is not in the code page
      {"\xA9"
       "a",
       {0x1E61}},  // a stray continuation byte
      {"\xC3"
       "a",
       {0x1E61}},  // a lead byte without continuation
  });
}

TEST(TermKeyDecoder, EscapeWaitsForTheIdleTime) {
  TermKeyDecoder decoder;
  std::vector<InputEvent> out;
  decoder.Feed("\x1B", 100, out);
  EXPECT_TRUE(out.empty());
  ASSERT_EQ(decoder.IdleDeadline(), 100 + TermKeyDecoder::kEscIdleMs);
  decoder.Idle(100 + TermKeyDecoder::kEscIdleMs - 1, out);
  EXPECT_TRUE(out.empty());
  decoder.Idle(100 + TermKeyDecoder::kEscIdleMs, out);
  EXPECT_EQ(Keys(out), std::vector<uint16_t>{0x011B});
  EXPECT_EQ(decoder.IdleDeadline(), std::nullopt);
}

TEST(TermKeyDecoder, TimingDecidesBetweenAltAndEscape) {
  {
    TermKeyDecoder decoder;
    std::vector<InputEvent> out;
    decoder.Feed("\x1B", 0, out);
    decoder.Feed("x", 10, out);  // soon after: one key
    EXPECT_EQ(Keys(out), std::vector<uint16_t>{0x2D00});
  }
  {
    TermKeyDecoder decoder;
    std::vector<InputEvent> out;
    decoder.Feed("\x1B", 0, out);
    decoder.Feed("x", 40, out);  // after the idle time: ESC, then x
    EXPECT_EQ(Keys(out), (std::vector<uint16_t>{0x011B, 0x2D78}));
  }
  {
    TermKeyDecoder decoder;
    std::vector<InputEvent> out;
    decoder.Feed("\x1B[1;", 0, out);  // a sequence split between two reads
    decoder.Feed("5D", 5, out);
    EXPECT_EQ(Keys(out), std::vector<uint16_t>{0x7300});
  }
}

TEST(TermKeyDecoder, SgrMouseReports) {
  struct MouseCase {
    std::string bytes;
    std::vector<InputEvent> events;
  };
  const std::vector<MouseCase> cases = {
      {"\x1B[<0;11;6M\x1B[<0;11;6m", {InputEvent::Mouse(10, 5, 1), InputEvent::Mouse(10, 5, 0)}},
      {"\x1B[<2;1;1M", {InputEvent::Mouse(0, 0, kMouseRight)}},
      {"\x1B[<1;80;25M", {InputEvent::Mouse(79, 24, kMouseMiddle)}},
      // A drag moves the pointer with the button held; the wheel changes no button.
      {"\x1B[<0;5;5M\x1B[<32;6;5M\x1B[<64;7;5M",
       {InputEvent::Mouse(4, 4, 1), InputEvent::Mouse(5, 4, 1), InputEvent::Mouse(6, 4, 1)}},
      // Two buttons held, one let go.
      {"\x1B[<0;1;1M\x1B[<2;1;1M\x1B[<0;1;1m",
       {InputEvent::Mouse(0, 0, 1), InputEvent::Mouse(0, 0, 3), InputEvent::Mouse(0, 0, 2)}},
      // Keys and reports keep their order.
      {"a\x1B[<0;2;3Mb",
       {InputEvent::Key(0x1E61), InputEvent::Mouse(1, 2, 1), InputEvent::Key(0x3062)}},
      {"\x1B[<0;1M", {}},                                        // a field missing
      {"\x1B[<0;99999999;3M", {InputEvent::Mouse(65534, 2, 1)}},  // huge numbers are capped
      // The X10 form: button, x, y each + 32, coordinates from 1.
      {std::string("\x1B[M") + char(32) + char(33 + 10) + char(33 + 5) + "\x1B[M" + char(35) +
           char(33 + 10) + char(33 + 5),
       {InputEvent::Mouse(10, 5, 1), InputEvent::Mouse(10, 5, 0)}},
  };
  for (const MouseCase& c : cases) {
    EXPECT_EQ(Decode(c.bytes), c.events) << "input: " << Printable(c.bytes);
  }
}

// However the bytes are split between reads, the decoder finds the same keys: noise from a
// small alphabet of sequence bytes, fed at once and in random pieces, must decode the same.
TEST(TermKeyDecoder, SplittingNeverChangesTheResult) {
  const std::string alphabet = std::string("\x1B[O<;~AMmDx5019P\x7F\r") + "\xC3\xA9\xE2";
  std::mt19937 random(12345);
  for (int round = 0; round < 2000; ++round) {
    std::string bytes;
    const int length = static_cast<int>(random() % 40);
    for (int i = 0; i < length; ++i) bytes += alphabet[random() % alphabet.size()];
    if (round % 50 == 0) bytes += std::string(200, '1');  // an overlong parameter run

    const std::vector<InputEvent> whole = Decode(bytes);
    TermKeyDecoder decoder;
    std::vector<InputEvent> pieces;
    for (size_t pos = 0; pos < bytes.size();) {
      const size_t n = 1 + random() % 4;
      decoder.Feed(std::string_view(bytes).substr(pos, n), 0, pieces);
      pos += n;
    }
    decoder.Idle(1000, pieces);
    ASSERT_EQ(pieces, whole) << "input: " << Printable(bytes);
    ASSERT_EQ(decoder.IdleDeadline(), std::nullopt);
  }
}

}  // namespace
}  // namespace pc
