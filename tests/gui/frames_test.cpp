// Frames in their title styles, recolouring, shadows and junction marks.
#include <gtest/gtest.h>

#include <functional>

#include "tests/gui/gui_test_machine.h"

namespace gui_test {
namespace {

using namespace gui;

// Border set 1 in printable form for readable expectations.
void PlainBorders(Gui& g) { SetBorder(g, 2, "+*LJ-_!|<>abcdefghHDvV"); }

TEST(GuiFrames, TitleStyles) {
  struct Case {
    const char* name;
    const char* top;     // columns 10..30 of row 5 (x1 = 10, x2 = 30)
    const char* bottom;  // columns 10..30 of row 9
  };
  const Case cases[] = {
      {"[0]Plain", "+-------------------*", "L___________________J"},
      {"Control Panel", "+-<Control Panel>---*", "L___________________J"},
      {"[1]Drives", "+-<Drives>----------*", "L___________________J"},
      {"[2]Defects", "+-----<Defects>-----*", "L___________________J"},
      {"[3]Low", "+___________________*", "L_______<Low>_______J"},
      {"[5]Help!|<ESC>=Exit", "+------<Help!>------*", "L___<<ESC>=Exit>____J"},
      {"[5]NoBar", "+--------<>---------*", "L______<NoBar>______J"},
      {"[x]Hidden", "+-------------------*", "L___________________J"},
      {"[2]A title far longer than the frame", "+<A title far longer*", "L___________________J"},
  };
  for (const Case& c : cases) {
    Machine m;
    Start(m);
    PlainBorders(m.gui());
    MakeWin(m.gui(), 10, 5, 30, 9, kBlack, kCyan, kWhite, kBlue, c.name);
    EXPECT_EQ(m.Bytes(10, 5, 21), c.top) << c.name;
    EXPECT_EQ(m.Bytes(10, 9, 21), c.bottom) << c.name;
    EXPECT_EQ(m.Char(10, 7), '!') << c.name;
    EXPECT_EQ(m.Char(30, 7), '|') << c.name;
    EXPECT_EQ(m.Char(31, 5), '.') << c.name;  // nothing beyond the frame
  }
}

TEST(GuiFrames, OtherStyleDigitsDrawTopCornersAndSidesOnly) {
  Machine m;
  Start(m);
  PlainBorders(m.gui());
  MakeWin(m.gui(), 10, 5, 30, 9, kBlack, kCyan, kWhite, kBlue, "[7]Odd");
  EXPECT_EQ(m.Bytes(10, 5, 4), "+*..");
  EXPECT_EQ(m.Char(10, 6), '!');
  EXPECT_EQ(m.Char(30, 8), '|');
  EXPECT_EQ(m.Bytes(10, 9, 3), "...");
}

TEST(GuiFrames, ShadowAttributesFollowTheCharactersUnderThem) {
  Machine m;
  Start(m, "NOEXPLODE,SHADOW");
  Gui& g = m.gui();
  // Block characters under the right columns of rows 6-7 and the bottom row's first cells.
  for (int r = 6; r <= 7; ++r) {
    m.pc().video_memory().Set(r - 1, 30, 0xDB, 0x1E);  // column 31
  }
  m.pc().video_memory().Set(9, 11, 0xB1, 0x1E);  // column 12, row 10
  m.pc().video_memory().Set(7, 31, 'x', 0x10);   // column 32, row 8: low bits clear
  MakeWin(g, 10, 5, 30, 9, kBlack, kCyan, kWhite, kBlue, "[0]S");
  EXPECT_EQ(m.Attr(31, 6), 0x00);  // block: black on black
  EXPECT_EQ(m.Attr(32, 6), 0x00);  // beside a block
  EXPECT_EQ(m.Attr(31, 8), 0x08);  // dark grey over other characters
  EXPECT_EQ(m.Attr(32, 8), 0x00);  // own old colour with low bits clear
  EXPECT_EQ(m.Attr(32, 9), 0x08);
  EXPECT_EQ(m.Attr(12, 10), 0x00);
  EXPECT_EQ(m.Attr(13, 10), 0x08);
  EXPECT_EQ(m.Attr(11, 10), 0x17);  // the bottom shadow starts two columns in
  EXPECT_EQ(m.Attr(31, 5), 0x17);   // and the right shadow one row down
  EXPECT_EQ(m.Char(31, 6), 0xDB);   // characters stay visible
  ExitWin(g);                       // leaving the window removes its shadow
  EXPECT_EQ(m.Attr(31, 6), 0x1E);
  EXPECT_EQ(m.Attr(32, 8), 0x10);
  EnterWin(g, "[0]S");
  EXPECT_EQ(m.Attr(31, 8), 0x08);
}

TEST(GuiFrames, ShadowAtTheRightEdgeHasOnlyItsBottomRow) {
  Machine m;
  Start(m, "NOEXPLODE,SHADOW");
  const std::string before = m.Cells();
  MakeWin(m.gui(), 60, 5, 80, 9, kBlack, kCyan, kWhite, kBlue, "[0]Edge");
  EXPECT_EQ(m.Attr(80, 7), 0x1F);  // the frame itself
  EXPECT_EQ(m.Attr(1, 8), 0x17);   // nothing wrapped onto the next row
  EXPECT_EQ(m.Attr(62, 10), 0x08);
  EXPECT_EQ(m.Attr(80, 10), 0x08);
  EXPECT_EQ(m.Attr(61, 10), 0x17);
  KillWin(m.gui(), "[0]Edge");
  EXPECT_EQ(m.DiffFrom(before), "");
}

TEST(GuiFrames, LockedShadowsStayWhenTheWindowIsLeft) {
  Machine m;
  Start(m, "NOEXPLODE,SHADOW");
  WOptions(m.gui(), "LOCKSHADOW");
  MakeWin(m.gui(), 10, 5, 30, 9, kBlack, kCyan, kWhite, kBlue, "[0]L");
  ExitWin(m.gui());
  EXPECT_EQ(m.Attr(31, 6), 0x08);
  EXPECT_EQ(m.Attr(10, 5), 0x10);  // dimmed frame
}

// A shadow is saved and put back once, however the options change while its window lives: a
// second drawing would save the shadow as what lies under it, a second removal would write old
// colours over cells changed since, and a moved window must not leave its shadow behind.
TEST(GuiFrames, ShadowsComeOffCleanlyWhateverTheLockOption) {
  struct Case {
    const char* what;
    bool locked_at_make;
    std::function<void(Machine&)> life;
  };
  const auto moved = [](Machine& m) {
    MoveWin(m.gui(), "[0]S", 40, 12);
    EXPECT_EQ(m.Attr(61, 13), 0x08);  // the shadow is beside the window's new place
    EXPECT_EQ(m.Attr(31, 6), 0x17);   // and gone from the old one
  };
  const Case cases[] = {
      {"left and entered while LOCKSHADOW is on", false,
       [](Machine& m) {
         WOptions(m.gui(), "LOCKSHADOW");
         ExitWin(m.gui());
         EnterWin(m.gui(), "[0]S");
       }},
      {"moved while current", false, moved},
      {"moved while current, locked", true, moved},
      {"moved in the background, locked", true,
       [&](Machine& m) {
         ExitWin(m.gui());
         moved(m);
       }},
  };
  for (const Case& c : cases) {
    Machine m;
    Start(m, "NOEXPLODE,SHADOW");
    Gui& g = m.gui();
    if (c.locked_at_make) WOptions(g, "LOCKSHADOW");
    const std::string before = m.Cells();
    MakeWin(g, 10, 5, 30, 9, kBlack, kCyan, kWhite, kBlue, "[0]S");
    c.life(m);
    ExitWin(g);
    KillWin(g, "[0]S");
    EXPECT_EQ(m.DiffFrom(before), "") << c.what;
  }
  // A shadow removed when its window was left is not removed again by the kill.
  Machine m;
  Start(m, "NOEXPLODE,SHADOW");
  Gui& g = m.gui();
  MakeWin(g, 10, 5, 30, 9, kBlack, kCyan, kWhite, kBlue, "[0]S");
  ExitWin(g);
  WriteAbs(g, 31, 6, kWhite, kRed, "xy");
  KillWin(g, "[0]S");
  EXPECT_EQ(m.Attrs(31, 6, 2), "\x4F\x4F");
}

TEST(GuiFrames, MarksSitOnTheFrame) {
  struct Case {
    int kind, position, col, row;
    uint8_t item;
  };
  // A window from (10, 5) to (30, 14): 10 rows high, 21 columns wide.
  const Case cases[] = {
      {1, -1, 10, 14, 0xC7},  // single left junction on frame row 10
      {1, 3, 10, 7, 0xC7},   {2, 3, 30, 7, 0xB6},  {3, 5, 14, 14, 0xCF},  {4, -1, 30, 5, 0xD1},
      {11, 2, 10, 6, 0xCC},  {12, 2, 30, 6, 0xB9}, {13, 2, 11, 14, 0xCA}, {14, 2, 11, 5, 0xCB},
  };
  for (const Case& c : cases) {
    Machine m;
    Start(m);
    Gui& g = m.gui();
    MakeWin(g, 10, 5, 30, 14, kBlack, kCyan, kYellow, kBlue, "[0]M");
    SetMark(g, 1, c.kind, c.position);
    DrawMarks(g);
    EXPECT_EQ(m.Char(c.col, c.row), c.item) << c.kind << "," << c.position;
    EXPECT_EQ(m.Attr(c.col, c.row), 0x1F);
    RefreshWin(g);  // drawn again on refresh, still in the active colours
    EXPECT_EQ(m.Char(c.col, c.row), c.item);
  }
}

TEST(GuiFrames, MarksOutsideTheFrameOrWithoutAWindowAreIgnored) {
  Machine m;
  Start(m);
  Gui& g = m.gui();
  SetMark(g, 1, 1, 3);  // no current window
  const std::string before = m.Cells();
  MakeWin(g, 10, 5, 30, 14, kBlack, kCyan, kYellow, kBlue, "[0]M");
  const std::string made = m.Cells();
  SetMark(g, 1, 1, 40);   // beyond the frame
  SetMark(g, 2, 3, -30);  // before it
  SetMark(g, 0, 1, 3);    // no such slot
  SetMark(g, 21, 1, 3);
  DrawMarks(g);
  EXPECT_EQ(m.DiffFrom(made), "");
  KillWin(g, "[0]M");
  EXPECT_EQ(m.DiffFrom(before), "");
}

TEST(GuiFrames, DividerWithItsMarks) {
  Machine m;
  Start(m);
  Gui& g = m.gui();
  MakeWin(g, 10, 5, 30, 14, kBlack, kCyan, kYellow, kBlue, "[0]D");
  HLine(g, 2, 1);
  SetMark(g, 1, 1, 3);
  SetMark(g, 2, 2, 3);
  DrawMarks(g);
  EXPECT_EQ(m.Bytes(10, 7, 21), "\xC7" + std::string(19, '\xC4') + "\xB6");
  VLine(g, 5, 2);
  EXPECT_EQ(m.Char(15, 6), 0xBA);
  EXPECT_EQ(m.Char(15, 13), 0xBA);
  EXPECT_EQ(m.Char(15, 14), 0xCD);  // the bottom edge is not part of the interior
  EXPECT_EQ(WhereX(g), 1);
  EXPECT_EQ(WhereY(g), 1);
}

}  // namespace
}  // namespace gui_test
