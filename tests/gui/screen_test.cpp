// Screen lines, the desktop, the clock and memory line, centred and positioned text, and text
// output inside the current window.
#include <gtest/gtest.h>

#include <cstdint>

#include "tests/gui/gui_test_machine.h"

namespace gui_test {
namespace {

using namespace gui;

// The bar splits the text: the left part starts in column 2 after a blank, the right part ends in
// column 79. The pieces checked cover the whole row, 8 + 66 + 6 = 80 columns. The attribute is the
// background times 16 plus the foreground, so white (15) on blue (1) is 0x1F.
TEST(GuiScreenLines, StatusLineWithAVerticalBar) {
  Machine m;
  Start(m);
  StatusLine(m.gui(), "F1=Help|Ready", kWhite, kBlue);
  EXPECT_EQ(m.Bytes(1, 25, 8), " F1=Help");
  EXPECT_EQ(m.Bytes(9, 25, 66), std::string(66, ' '));
  EXPECT_EQ(m.Bytes(75, 25, 6), "Ready ");  // ends in column 79, a blank in column 80
  EXPECT_EQ(m.Attr(80, 25), 0x1F);
}

TEST(GuiScreenLines, LinesWithoutABarArePaddedToTheWidth) {
  struct Case {
    std::function<void(Gui&, std::string_view)> line;
    int row;
    char lead;
  };
  const Case cases[] = {
      {[](Gui& g, std::string_view t) { TitleLine(g, t, kYellow, kRed); }, 1, '\x04'},
      {[](Gui& g, std::string_view t) { HintLine(g, t, kYellow, kRed); }, 24, ' '},
      {[](Gui& g, std::string_view t) { StatusLine(g, t, kYellow, kRed); }, 25, ' '},
  };
  for (const Case& c : cases) {
    Machine m;
    Start(m);
    // A window with its cursor away from the corner is made current first, because these lines
    // must go to fixed screen rows and not into the window. It starts at column 5, so the desktop
    // dot checked in column 1 is not covered by it.
    MakeWin(m.gui(), 5, 5, 30, 10, kBlack, kCyan, kWhite, kBlue, "[0]W");
    GotoXY(m.gui(), 3, 2);
    c.line(m.gui(), "Hello");
    EXPECT_EQ(m.Row(c.row), std::string(1, c.lead) + "Hello" + std::string(74, ' '));
    EXPECT_EQ(m.Attr(80, c.row), 0x4E);
    EXPECT_EQ(WhereX(m.gui()), 3);  // the cursor does not move
    EXPECT_EQ(WhereY(m.gui()), 2);
    c.line(m.gui(), std::string(300, 'z'));  // cut at the screen edge
    EXPECT_EQ(m.Char(80, c.row), 'z');
    EXPECT_EQ(m.Char(1, c.row == 1 ? 2 : 23), '.');  // nothing wrapped onto another row
  }
}

// The mark in column 1 and 79 characters make up the full 80 columns. An empty title still paints
// its row, unlike an empty status or hint line. The colours are kept in the state, where the clock
// takes them from.
TEST(GuiScreenLines, TitleLineOf79CharactersFillsTheRow) {
  Machine m;
  Start(m);
  TitleLine(m.gui(), std::string(79, 'T'), kBlack, kWhite);
  EXPECT_EQ(m.Row(1), "\x04" + std::string(79, 'T'));
  TitleLine(m.gui(), "", kBlack, kWhite);
  EXPECT_EQ(m.Row(1), "\x04" + std::string(79, ' '));
  EXPECT_EQ(m.gui().state.title_fore, kBlack);
  EXPECT_EQ(m.gui().state.title_back, kWhite);
}

TEST(GuiScreenLines, EmptyStatusAndHintLinesBringBackTheDesktopRows) {
  Machine m;
  Start(m);
  const std::string before = m.Cells();
  StatusLine(m.gui(), "busy", kWhite, kRed);
  HintLine(m.gui(), "hint", kWhite, kRed);
  // An empty text means the desktop comes back, so the colours passed with it, 0 and 0, must not
  // show anywhere.
  StatusLine(m.gui(), "", 0, 0);
  HintLine(m.gui(), "", 0, 0);
  EXPECT_EQ(m.DiffFrom(before), "");
  EXPECT_EQ(m.Char(80, 25), '.');  // the desktop's last cell, copied from the row above
}

TEST(GuiScreenLines, WinFootLineFillsTheLastInteriorRow) {
  Machine m;
  Start(m);
  Gui& g = m.gui();
  MakeWin(g, 10, 5, 30, 10, kBlack, kCyan, kWhite, kBlue, "[0]F");  // interior 19 wide
  GotoXY(g, 2, 2);
  WinFootLine(g, "Esc|Ok", kWhite, kRed);
  // The frame is in columns 10 and 30 and its bottom in row 10, so the foot line covers columns 11
  // to 29 of row 9: 4 characters, 12 blanks and 3 characters make 19.
  EXPECT_EQ(m.Bytes(11, 9, 19), " Esc" + std::string(12, ' ') + "Ok ");
  EXPECT_EQ(m.Attr(29, 9), 0x4F);
  EXPECT_EQ(m.Char(30, 9), 0xBA);  // the frame is not touched
  EXPECT_EQ(WhereX(g), 2);
  WinFootLine(g, std::string(40, 'w'), kWhite, kRed);
  EXPECT_EQ(m.Char(29, 9), 'w');
  EXPECT_EQ(m.Char(30, 9), 0xBA);
}

TEST(GuiScreenLines, CenterTextInAWindowAndOnTheScreen) {
  Machine m;
  Start(m);
  Gui& g = m.gui();
  GotoXY(g, 1, 1);
  CenterText(g, "0123456789");  // no window: 40 - 5
  EXPECT_EQ(m.Bytes(35, 1, 10), "0123456789");
  // Centring uses half of x2 - x1 less half the text length: 39 div 2 - 10 div 2 = 19 - 5 = 14.
  // Interior column 14 of row 3 is screen column 19, row 8. CenterLine then moves down a row, so
  // the wide text starts at interior row 4, which is screen row 9.
  MakeWin(g, 5, 5, 44, 12, kBlack, kCyan, kWhite, kBlue, "[0]C");  // x2 - x1 = 39
  GotoXY(g, 1, 3);
  CenterText(g, "0123456789");
  EXPECT_EQ(m.Bytes(5 + 14, 8, 10), "0123456789");  // interior column 14, row 3
  CenterLine(g, "ab");
  EXPECT_EQ(WhereY(g), 4);
  CenterText(g, std::string(60, 'x'));  // wider than the window: starts at column 1, wraps
  EXPECT_EQ(m.Char(6, 9), 'x');
}

TEST(GuiScreenLines, WriteAtAndWriteAbsLeaveTheCursor) {
  Machine m;
  Start(m);
  Gui& g = m.gui();
  MakeWin(g, 10, 5, 40, 15, kBlack, kCyan, kWhite, kBlue, "[0]P");
  GotoXY(g, 4, 4);
  // WriteAt counts from the window's interior, so column 2, row 3 is screen column 12, row 8.
  // WriteAbs counts from the screen's corner and ignores the window; a start off the screen is
  // skipped without moving the cursor.
  WriteAt(g, 2, 3, kYellow, kBlue, "at");
  EXPECT_EQ(m.Bytes(12, 8, 2), "at");
  EXPECT_EQ(m.Attr(12, 8), 0x1E);
  WriteAbs(g, 79, 25, kYellow, 9, "abc");  // background not reduced; cut at the edge
  EXPECT_EQ(m.Bytes(79, 25, 2), "ab");
  EXPECT_EQ(m.Attr(79, 25), 0x9E);
  WriteAbs(g, -1, 0, kYellow, kBlue, "off");
  WriteAbs(g, 1, 99, kYellow, kBlue, "off");
  EXPECT_EQ(WhereX(g), 4);
  EXPECT_EQ(WhereY(g), 4);
}

// Hour 0 shows as 12 AM, hour 12 as 12 PM and hour 13 as 1 PM. Month and hour are padded with a
// blank, day, minute and second with a zero. The year is its last two digits, so 2105 shows as 05.
TEST(GuiScreenLines, ClockInTwelveHourForm) {
  struct Case {
    pc::DosTime time;
    pc::DosDate date;
    const char* shown;  // columns 53..80 of row 1
  };
  const Case cases[] = {
      {{12, 5, 0, 0}, {2026, 12, 22, 2}, "12/22/26        12:05:00 PM "},
      {{13, 5, 0, 0}, {1999, 3, 4, 4}, " 3/04/99         1:05:00 PM "},
      {{0, 5, 9, 0}, {2000, 1, 1, 6}, " 1/01/00        12:05:09 AM "},
      {{11, 59, 59, 0}, {2105, 7, 9, 1}, " 7/09/05        11:59:59 AM "},
  };
  for (const Case& c : cases) {
    MachineSetup setup;
    setup.time = c.time;
    setup.date = c.date;
    Machine m(setup);
    InitGui(m.gui(), ".", kLightGray, kBlue, "NOEXPLODE,CLOCK");
    // The title comes before the clock because it stores the colours the clock is drawn in, and
    // because painting the whole row afterwards would wipe the clock out.
    TitleLine(m.gui(), "Title", kYellow, kBlue);
    ShowClock(m.gui());
    EXPECT_EQ(m.Bytes(53, 1, 28), c.shown);
    EXPECT_EQ(m.Attr(70, 1), 0x1E);  // in the title-line colours
  }
}

TEST(GuiScreenLines, ClockIsQuietWithoutTheClockOption) {
  Machine m;
  Start(m);
  const std::string before = m.Cells();
  ShowClock(m.gui());
  EXPECT_EQ(m.DiffFrom(before), "");
}

TEST(GuiScreenLines, MemoryLineShowsTheHeap) {
  Machine m;
  Start(m);
  ShowMem(m.gui());
  // The heap figures are read after ShowMem has drawn them, so they agree only if drawing leaves
  // the amount of free heap unchanged.
  const std::string expect = " MEM: " + std::to_string(m.pc().heap().MemAvail()) + "-" +
                             std::to_string(m.pc().heap().MaxAvail()) + "   ";
  EXPECT_EQ(m.Bytes(1, 1, static_cast<int>(expect.size())), expect);
  EXPECT_EQ(m.Attr(1, 1), 0x70);
}

TEST(GuiScreenLines, DesktopPatternRepeatsAcrossTheScreen) {
  Machine m;
  InitGui(m.gui(), "ab\xB1", kBlack, kGreen, "NOEXPLODE");
  for (int row = 1; row <= 24; ++row) {
    // The pattern must start afresh in column 1 of each row: 80 is no multiple of 3, so one that
    // ran on would begin row 2 with 0xB1. The literal is split because "\xB1ab" would be read as
    // one long hex escape.
    EXPECT_EQ(m.Bytes(1, row, 6),
              "ab\xB1"
              "ab\xB1")
        << row;
  }
  EXPECT_EQ(m.Bytes(75, 25, 6), m.Bytes(75, 24, 6));  // last cell copied from above
  EXPECT_EQ(m.Attr(40, 25), 0x20);
  Machine empty;
  InitGui(empty.gui(), "", kBlack, kGreen, "NOEXPLODE");  // an empty pattern paints blanks
  EXPECT_EQ(empty.Row(12), std::string(80, ' '));
}

TEST(GuiTextOutput, WrapsAndScrollsInsideTheWindow) {
  Machine m;
  Start(m);
  Gui& g = m.gui();
  MakeWin(g, 10, 5, 16, 8, kBlack, kCyan, kWhite, kBlue, "[0]T");  // interior 5 x 2
  WriteText(g, "abcdefgh");
  EXPECT_EQ(m.Bytes(11, 6, 5), "abcde");
  EXPECT_EQ(m.Bytes(11, 7, 5), "fgh  ");
  // The cursor is already on the last of the two interior rows, so the new line scrolls the
  // interior up and "abcde" is lost.
  WriteLine(g);
  WriteText(g, "XY");
  EXPECT_EQ(m.Bytes(11, 6, 5), "fgh  ");  // scrolled inside the interior
  EXPECT_EQ(m.Bytes(11, 7, 5), "XY   ");
  EXPECT_EQ(m.Bytes(10, 5, 7), "\xC9\xCD\xCD\xCD\xCD\xCD\xBB");  // the frame untouched
  EXPECT_EQ(m.Char(17, 6), '.');
  EXPECT_EQ(WhereX(g), 3);
  EXPECT_EQ(WhereY(g), 2);
  GotoXY(g, 9, 9);  // outside the area: ignored
  EXPECT_EQ(WhereX(g), 3);
  // CR goes to column 1 and Z is written there. The first backspace returns to column 1, the
  // second has nowhere to go and stays, so Q replaces Z. Backspace only moves the cursor, which is
  // why the Y in column 2 remains.
  WriteText(g, "\rZ\b\bQ");
  EXPECT_EQ(m.Bytes(11, 7, 2), "QY");
  ClearArea(g);
  EXPECT_EQ(m.Bytes(11, 6, 5), "     ");
  EXPECT_EQ(m.Attr(11, 6), 0x30);
}

// The video hardware's cursor and the flag in the GUI state must change together.
TEST(GuiTextOutput, CursorShape) {
  Machine m;
  Start(m);
  CursorOff(m.gui());
  EXPECT_TRUE(m.pc().video().CursorHidden());
  EXPECT_FALSE(m.gui().state.cursor_visible);
  CursorOn(m.gui());
  EXPECT_EQ(m.pc().video().GetCursor().shape, 0x0607);
  EXPECT_TRUE(m.gui().state.cursor_visible);
}

}  // namespace
}  // namespace gui_test

namespace gui_test {
namespace {

TEST(GuiScreenLines, ExtremePositionsWriteNothing) {
  Machine m;
  Start(m);
  gui::Gui& g = m.gui();
  gui::MakeWin(g, 5, 5, 30, 10, gui::kBlack, gui::kCyan, gui::kWhite, gui::kBlue, "[0]X");
  const std::string before = m.Cells();
  // Adding a window's corner to INT32_MAX or INT32_MIN can overflow, which is undefined for int,
  // so positions have to be rejected without such a sum. Each WriteAt pairs one extreme coordinate
  // with a valid one, so that both the column and the row check are exercised.
  for (const int v : {INT32_MIN, -100000, 100000, INT32_MAX}) {
    gui::WriteAt(g, v, 2, gui::kWhite, gui::kRed, "edge");
    gui::WriteAt(g, 2, v, gui::kWhite, gui::kRed, "edge");
    gui::WriteAbs(g, v, v, gui::kWhite, gui::kRed, "edge");
    gui::HLine(g, v, 1);
    gui::VLine(g, v, 2);
    gui::GotoXY(g, v, v);
    gui::SetMark(g, 1, 3, v);
    gui::DrawMarks(g);
  }
  // The screen is compared before MoveWin, because a clamped move may really shift the window.
  // KillWin then has to find the window by its title after that move.
  EXPECT_EQ(m.DiffFrom(before), "");
  gui::MoveWin(g, "[0]X", INT32_MIN, INT32_MAX);  // clamped, never overflowing
  gui::KillWin(g, "[0]X");
}

}  // namespace
}  // namespace gui_test
