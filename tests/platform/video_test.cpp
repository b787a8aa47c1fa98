// Video memory and the video BIOS: teletype, scrolling, cursor, modes, the adapter probe.
#include <gtest/gtest.h>

#include "machine_fixture.h"
#include "platform/final_screen.h"

namespace pc {
namespace {

using testing::TestMachine;

// Fills every row with its own letter ('A' + row) in attribute 1Fh.
void FillRows(VideoMemory& mem) {
  for (int r = 0; r < mem.rows(); ++r) {
    for (int c = 0; c < mem.cols(); ++c) mem.Set(r, c, static_cast<uint8_t>('A' + r % 26), 0x1F);
  }
}

struct TeletypeCase {
  const char* name;
  int row, col;          // cursor before
  std::string text;      // sent through AH=0Eh
  int end_row, end_col;  // cursor after
};

TEST(TeletypeTest, MovesTheCursorAsTheBiosDoes) {
  const TeletypeCase cases[] = {
      {"plain text", 0, 0, "AB", 0, 2},
      {"wrap at column 80", 0, 79, "X", 1, 0},
      {"carriage return", 3, 10, "\r", 3, 0},
      {"line feed keeps the column", 3, 10, "\n", 4, 10},
      {"backspace", 2, 5, "\b", 2, 4},
      {"backspace at column 0", 2, 0, "\b", 2, 0},
      {"bell does not move", 5, 5, "\a", 5, 5},
      {"line feed at the last row stays there", 24, 3, "\n", 24, 3},
      {"wrap at the last cell scrolls", 24, 79, "Z", 24, 0},
  };
  for (const TeletypeCase& tc : cases) {
    SCOPED_TRACE(tc.name);
    TestMachine m;
    m.pc().video().SetCursorPos(tc.row, tc.col);
    for (const char ch : tc.text) m.pc().video().Teletype(static_cast<uint8_t>(ch));
    EXPECT_EQ(m.pc().video().GetCursor().row, tc.end_row);
    EXPECT_EQ(m.pc().video().GetCursor().col, tc.end_col);
  }
}

TEST(TeletypeTest, WritesKeepTheCellAttributeAndBackspaceDoesNotErase) {
  TestMachine m;
  VideoMemory& mem = m.pc().video_memory();
  mem.Set(0, 0, ' ', 0x4E);
  m.pc().video().Teletype('Q');
  EXPECT_EQ(mem.Char(0, 0), 'Q');
  EXPECT_EQ(mem.Attr(0, 0), 0x4E);
  m.pc().video().Teletype('\b');
  EXPECT_EQ(mem.Char(0, 0), 'Q');
}

TEST(TeletypeTest, ScrollAtTheBottomMovesTheScreenUpAndFillsWithTheCursorAttribute) {
  TestMachine m;
  VideoMemory& mem = m.pc().video_memory();
  FillRows(mem);
  mem.Set(24, 0, 'Y', 0x3C);  // the cell the cursor lands on after the wrap
  m.pc().video().SetCursorPos(24, 79);
  m.pc().video().Teletype('Z');
  EXPECT_EQ(mem.Char(0, 5), 'B');    // row 1 moved to row 0
  EXPECT_EQ(mem.Char(23, 79), 'Z');  // the character went up with its row
  EXPECT_EQ(mem.Char(23, 0), 'Y');
  EXPECT_EQ(mem.Char(24, 0), ' ');
  EXPECT_EQ(mem.Attr(24, 40), 0x3C);  // the new line takes the attribute under the cursor
}

TEST(TeletypeTest, ScrollsAtRowFiftyInTheEightLineFont) {
  TestMachine m;
  m.pc().video().LoadFont8x8();
  FillRows(m.pc().video_memory());
  m.pc().video().SetCursorPos(49, 0);
  m.pc().video().Teletype('\n');
  EXPECT_EQ(m.pc().video().GetCursor().row, 49);
  EXPECT_EQ(m.pc().video_memory().Char(48, 0), 'A' + 49 % 26);
  EXPECT_EQ(m.pc().video_memory().Char(49, 0), ' ');
}

TEST(TeletypeTest, BellBeepsWithoutTouchingTheScreen) {
  TestMachine m;
  const std::string before = ScreenText(m.pc());
  m.pc().video().Teletype(0x07);
  ASSERT_EQ(m.pc().speaker().tones().size(), 1u);
  EXPECT_EQ(ScreenText(m.pc()), before);
}

struct ScrollCase {
  const char* name;
  bool up;
  int lines, top, left, bottom, right;
  // Expected letters down column 10 for rows 0..6 ('.' = blank with the fill attribute).
  std::string column10;
  // Whether row 5, column 30 (outside the small rectangles) is untouched.
  bool column30_untouched;
};

TEST(ScrollTest, RectanglesMoveClearAndClamp) {
  const ScrollCase cases[] = {
      {"up one", true, 1, 2, 5, 4, 20, "ABDE.FG", true},
      {"down one", false, 1, 2, 5, 4, 20, "AB.CDFG", true},
      {"up zero clears", true, 0, 2, 5, 4, 20, "AB...FG", true},
      {"down zero clears", false, 0, 2, 5, 4, 20, "AB...FG", true},
      {"more lines than the rectangle clears", true, 9, 2, 5, 4, 20, "AB...FG", true},
      {"up two", true, 2, 1, 5, 5, 20, "ADEF..G", true},
      {"clamped to the screen", true, 1, 5, 0, 200, 200, "ABCDEGH", false},
      {"inverted rectangle does nothing", true, 1, 4, 5, 2, 20, "ABCDEFG", true},
      {"one cell", true, 1, 3, 10, 3, 10, "ABC.EFG", true},
  };
  for (const ScrollCase& sc : cases) {
    SCOPED_TRACE(sc.name);
    TestMachine m;
    VideoMemory& mem = m.pc().video_memory();
    FillRows(mem);
    if (sc.up) {
      m.pc().video().ScrollUp(sc.lines, 0x70, sc.top, sc.left, sc.bottom, sc.right);
    } else {
      m.pc().video().ScrollDown(sc.lines, 0x70, sc.top, sc.left, sc.bottom, sc.right);
    }
    std::string column;
    for (int r = 0; r < 7; ++r) {
      const bool blank = mem.Char(r, 10) == ' ';
      if (blank) {
        EXPECT_EQ(mem.Attr(r, 10), 0x70) << "row " << r;
      }
      column += blank ? '.' : static_cast<char>(mem.Char(r, 10));
    }
    EXPECT_EQ(column, sc.column10);
    EXPECT_EQ(mem.Char(5, 30) == 'F', sc.column30_untouched);
    EXPECT_EQ(mem.Char(3, 4), 'D');  // left of every rectangle but the clamped one
  }
}

// The INT 10h register forms pass their registers to the right places: a swapped row and
// column, or attribute and count, shows in the cells.
TEST(VideoBiosTest, RegisterFormsOfScrollWriteAndTeletype) {
  TestMachine m;
  VideoMemory& mem = m.pc().video_memory();
  FillRows(mem);
  auto call = [&m](uint16_t ax, uint16_t bx, uint16_t cx, uint16_t dx) {
    Registers r;
    r.ax = ax, r.bx = bx, r.cx = cx, r.dx = dx;
    m.pc().Int(0x10, r);
  };
  call(0x0601, 0x4E00, 0x0203, 0x0405);  // up 1 line, attr 4Eh, rows 2-4, columns 3-5
  EXPECT_EQ(ScreenBytes(m.pc(), 2, 2, 5), "CDDDC");
  EXPECT_EQ(ScreenBytes(m.pc(), 4, 2, 5), "E   E");
  EXPECT_EQ(mem.Attr(4, 3), 0x4E);
  call(0x0701, 0x1F00, 0x0A00, 0x0B4F);  // down 1 line over rows 10-11
  EXPECT_EQ(ScreenBytes(m.pc(), 11, 0, 1), "K");
  EXPECT_EQ(ScreenBytes(m.pc(), 10, 0, 1), " ");
  call(0x0200, 0, 0, 0x1400);  // cursor to row 20, column 0
  call(0x0941, 0x0071, 3, 0);  // 'A' three times in attr 71h
  EXPECT_EQ(ScreenBytes(m.pc(), 20, 0, 4), "AAAU");
  EXPECT_EQ(mem.Attr(20, 2), 0x71);
  call(0x0E5A, 0, 0, 0);  // teletype 'Z' moves the cursor on
  EXPECT_EQ(ScreenBytes(m.pc(), 20, 0, 1), "Z");
  EXPECT_EQ(m.pc().video().GetCursor().col, 1);
  call(0x0100, 0, 0x2000, 0);  // cursor shape 2000h hides it
  EXPECT_TRUE(m.pc().video().CursorHidden());
}

TEST(ScrollTest, ClampedClearOfTheWholeScreenInFiftyRows) {
  TestMachine m;
  m.pc().video().LoadFont8x8();
  FillRows(m.pc().video_memory());
  m.pc().video().ScrollUp(0, 0x07, 0, 0, 255, 255);
  EXPECT_EQ(ScreenRow(m.pc(), 49), std::string(80, ' '));
  EXPECT_EQ(ScreenRow(m.pc(), 0), std::string(80, ' '));
}

TEST(CursorTest, ShapeWithStartBitsZeroOneHidesIt) {
  const std::pair<uint16_t, bool> cases[] = {
      {0x0607, false}, {0x0B0C, false}, {0x2000, true},  {0x2607, true},
      {0x3F00, true},  {0x0000, false}, {0x6000, false}, {0x4000, false},
  };
  TestMachine m;
  for (const auto& [shape, hidden] : cases) {
    m.pc().video().SetCursorShape(shape);
    EXPECT_EQ(m.pc().video().CursorHidden(), hidden) << std::hex << shape;
    Registers r;
    r.ax = 0x0300;
    m.pc().video().Int10(r);
    EXPECT_EQ(r.cx, shape);
  }
}

TEST(CursorTest, PositionThroughRegistersAndClampedToTheScreen) {
  TestMachine m;
  Registers r;
  r.ax = 0x0200;
  r.dx = 0x0C28;  // row 12, column 40
  m.pc().Int(0x10, r);
  r.ax = 0x0300;
  m.pc().Int(0x10, r);
  EXPECT_EQ(r.dx, 0x0C28);
  m.pc().video().SetCursorPos(99, 200);
  EXPECT_EQ(m.pc().video().GetCursor().row, 24);
  EXPECT_EQ(m.pc().video().GetCursor().col, 79);
}

TEST(VideoModeTest, ModesAndFontRowsPerAdapter) {
  struct Case {
    VideoAdapter adapter;
    uint8_t asked;
    uint8_t mode_after;
    int rows_after_font;
  };
  const Case cases[] = {
      {VideoAdapter::Vga, 3, 3, 50},    {VideoAdapter::Ega, 3, 3, 43},
      {VideoAdapter::Mono, 3, 7, 25},   {VideoAdapter::Mono, 7, 7, 25},
      {VideoAdapter::Vga, 0x22, 3, 50}, {VideoAdapter::Mono, 0x13, 7, 25},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.asked));
    MachineConfig config;
    config.video = c.adapter;
    TestMachine m(config);
    m.pc().video().SetMode(c.asked);
    Registers r;
    r.ax = 0x0F00;
    m.pc().Int(0x10, r);
    EXPECT_EQ(r.al(), c.mode_after);
    EXPECT_EQ(r.ah(), 80);
    r.ax = 0x1112;
    m.pc().Int(0x10, r);
    EXPECT_EQ(m.pc().video_memory().rows(), c.rows_after_font);
    EXPECT_EQ(ScreenText(m.pc()).size(), static_cast<size_t>(c.rows_after_font) * 81);
    m.pc().video().SetMode(c.mode_after);  // a mode set goes back to 25 rows
    EXPECT_EQ(m.pc().video_memory().rows(), 25);
  }
}

TEST(VideoModeTest, ModeSetClearsUnlessBitSevenAsksToKeep) {
  TestMachine m;
  m.pc().video_memory().Set(0, 0, 'K', 0x1E);
  m.pc().video().SetMode(0x83);
  EXPECT_EQ(m.pc().video_memory().Char(0, 0), 'K');
  m.pc().video().SetMode(3);
  EXPECT_EQ(m.pc().video_memory().Char(0, 0), ' ');
  EXPECT_EQ(m.pc().video_memory().Attr(0, 0), 0x07);
}

TEST(VideoMemoryTest, OnlyTheConfiguredAdapterSegmentIsMemory) {
  struct Case {
    VideoAdapter adapter;
    uint8_t mono_reads;   // after writing 'Z' at B000:0000
    uint8_t color_reads;  // after writing 'Z' at B800:0000
  };
  const Case cases[] = {{VideoAdapter::Vga, 0xFF, 'Z'},
                        {VideoAdapter::Ega, 0xFF, 'Z'},
                        {VideoAdapter::Mono, 'Z', 0xFF}};
  for (const Case& c : cases) {
    VideoMemory mem(c.adapter);
    mem.Poke(VideoMemory::kMonoSegment, 0, 'Z');
    mem.Poke(VideoMemory::kColorSegment, 0, 'Z');
    EXPECT_EQ(mem.Peek(VideoMemory::kMonoSegment, 0), c.mono_reads);
    EXPECT_EQ(mem.Peek(VideoMemory::kColorSegment, 0), c.color_reads);
  }
}

TEST(VideoMemoryTest, SegmentOffsetAliasesAndTheEndOfTheAdapter) {
  VideoMemory mem(VideoAdapter::Vga);
  mem.Poke(0xB000, 0x8002, 'a');  // B000:8002 is B800:0002
  EXPECT_EQ(mem.Char(0, 1), 'a');
  mem.Poke(0xB800, 0x7FFF, 0x42);  // last byte of the 32 KB
  EXPECT_EQ(mem.Peek(0xB800, 0x7FFF), 0x42);
  EXPECT_EQ(mem.Peek(0xB800, 0x8000), 0xFF);  // past it: nothing
  const uint64_t before = mem.generation();
  mem.Poke(0xB800, 0x8000, 1);
  EXPECT_EQ(mem.generation(), before);
}

TEST(VideoBiosTest, WriteCharAttrRepeatsAcrossRowsAndStopsAtTheEnd) {
  TestMachine m;
  m.pc().video().SetCursorPos(0, 78);
  m.pc().video().WriteCharAttr(0xDB, 0x4F, 4);
  EXPECT_EQ(ScreenBytes(m.pc(), 0, 78, 2), "\xDB\xDB");
  EXPECT_EQ(ScreenBytes(m.pc(), 1, 0, 3), "\xDB\xDB ");
  EXPECT_EQ(m.pc().video().GetCursor().col, 78);  // the cursor stays
  m.pc().video().SetCursorPos(24, 79);
  m.pc().video().WriteCharAttr('x', 0x07, 1000);  // no write beyond the last cell
  EXPECT_EQ(m.pc().video_memory().Char(24, 79), 'x');
  EXPECT_EQ(m.pc().video().ReadCharAttr(), 0x0778);
}

// The text left in the terminal after a program: rows up to the last one that is not blank,
// blank rows between kept, trailing blanks (and NUL cells) cut, UTF-8; a full 50-row screen of
// three-byte characters fits the buffer, and a small buffer takes whole rows only.
TEST(FinalScreenTest, KeepsTheRowsAsTheProgramLeftThem) {
  VideoMemory mem(VideoAdapter::Vga);
  for (int r = 0; r < mem.rows(); ++r) {
    for (int c = 0; c < mem.cols(); ++c) mem.Set(r, c, ' ', 0x07);
  }
  const std::string top = "\xC9\xCD ZAM";  // a frame corner and a line, then text
  for (size_t i = 0; i < top.size(); ++i) mem.Set(0, static_cast<int>(i), top[i], 0x07);
  mem.Set(0, 10, 0, 0x07);
  mem.Set(2, 0, 'x', 0x07);
  EXPECT_EQ(FinalScreen(mem), "\u2554\u2550 ZAM\n\nx\n");
  char small[12];
  EXPECT_EQ(std::string(small, RenderFinalScreen(mem, small, sizeof small)),
            "\u2554\u2550 ZAM\n");

  mem.set_rows(50);
  for (int r = 0; r < 50; ++r) {
    for (int c = 0; c < mem.cols(); ++c) mem.Set(r, c, 0xDB, 0x07);  // full blocks, 3 bytes
  }
  const std::string full = FinalScreen(mem);
  EXPECT_EQ(full.size(), kFinalScreenBytes);
  EXPECT_EQ(full.substr(full.size() - 4), "\u2588\n");
}

}  // namespace
}  // namespace pc
