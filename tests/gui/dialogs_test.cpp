// Dialog boxes (size, place, icons, buttons, keys, mouse, nesting, fatal strings) and the
// input fields.
#include "gui/dialogs/dialogs.h"

#include <gtest/gtest.h>

#include "gui/input/input.h"
#include "platform/keys.h"
#include "tests/gui/gui_test_machine.h"

namespace gui_test {
namespace {

using namespace gui;
namespace keys = pc::keys;

// The dialog window's frame and the screen, captured while the dialog runs (F2).
struct Snapshot {
  // Keeps its default value when no window named "[0]iDIALOG1" is open at the moment F2 is
  // handled.
  WinRecord frame;
  std::string screen;
  std::string cells;
  // Columns and rows count from 1, and each cell takes two bytes, character first, so a row is 160
  // bytes. Column 28, row 9 is byte 8 * 160 + 27 * 2 = 1334.
  uint8_t Char(int col, int row) const {
    return static_cast<uint8_t>(cells[static_cast<size_t>((row - 1) * 160 + (col - 1) * 2)]);
  }
  std::string Bytes(int col, int row, int count) const {
    std::string out;
    for (int c = col; c < col + count; ++c) out += static_cast<char>(Char(c, row));
    return out;
  }
};

// Must be called before the dialog opens: the picture is taken by a hot key procedure that runs
// while the dialog waits for a key, because the box is gone once DoDialog returns. Both arguments
// are captured by reference and have to outlive the binding.
void OnF2(Machine& m, Snapshot& shot) {
  SetHotKey(
      m.gui(), 2,
      [&m, &shot] {
        const int slot = FindWin(m.gui(), "[0]iDIALOG1");
        if (slot >= 1) shot.frame = m.gui().windows.at(slot);
        shot.screen = m.Screen();
        shot.cells = m.Cells();
      },
      "");
}

TEST(Dialogs, ErrorBoxIsNineRowsCentredAndAnyKeyCloses) {
  Machine m;
  Start(m);
  // Taken before the box opens, so that the comparison at the end proves every character and
  // attribute was restored.
  const std::string before = m.Cells();
  Snapshot shot;
  OnF2(m, shot);
  m.front_end().Keys({keys::F(2)});
  // Neither Enter nor a hot key of the button: with a single button, this is enough to close the
  // box.
  m.front_end().Text("x");
  const uint64_t start = m.clock().NowMs();
  EXPECT_EQ(DoDialog(m.gui(), "[1][|Error in Saving Data.][OK]"), 1);
  EXPECT_GE(m.clock().NowMs() - start, 4 * 70u);  // the chosen button flashes twice
  // width = 5 + 21 + 4 = 30, height 9; centred on 80 x 25.
  EXPECT_EQ(shot.frame.x1, 25);
  // The far edges are the near ones plus width and height: x1 = (80 - 30) / 2 = 25 and x2 = 25 +
  // 30, y1 = (25 - 9) / 2 = 8 and y2 = 8 + 9.
  EXPECT_EQ(shot.frame.x2, 55);
  EXPECT_EQ(shot.frame.y1, 8);
  EXPECT_EQ(shot.frame.y2, 17);
  EXPECT_EQ(shot.Char(28, 9), 0xDB);                           // icon 1: row 1, column 3
  EXPECT_EQ(shot.Bytes(32, 10, 21), "Error in Saving Data.");  // row 2, column 7
  // The button's box starts on row 8 + 6 = 14, so its caption is on row 15. It is 10 wide, hence
  // column 25 + (30 - 10) / 2 = 35.
  EXPECT_EQ(shot.Bytes(35, 15, 10), "\xBA   OK   \xBA");       // row 6, centred, style 1
  EXPECT_EQ(m.DiffFrom(before), "");                           // everything put back
  EXPECT_EQ(m.gui().dialog_nesting, 0);
}

// Text line n sits on interior row n, so a sixth line would collide with buttons on row 6. The box
// therefore grows by one row and the buttons move down to row 7.
TEST(Dialogs, SixLinesGiveHeightTenWithButtonsOnRowSeven) {
  Machine m;
  Start(m);
  Snapshot shot;
  OnF2(m, shot);
  m.front_end().Keys({keys::F(2), keys::kEnter});
  EXPECT_EQ(DoDialog(m.gui(), "[0][1|2|3|4|5|6][A|B]"), 1);
  EXPECT_EQ(shot.frame.y2 - shot.frame.y1, 10);
  // Buttons width 22 in a box 26 wide: the first starts at interior column 2, row 7.
  EXPECT_EQ(shot.Char(shot.frame.x1 + 2, shot.frame.y1 + 7), 0xC9);
  EXPECT_EQ(shot.Char(shot.frame.x1 + 2, shot.frame.y1 + 6), '6');  // line 6, column 2
}

TEST(Dialogs, KeysChooseButtons) {
  struct Case {
    std::string dialog;
    std::string options;
    std::vector<uint16_t> keys;
    int want;
  };
  // The optional fourth part of the string gives each button its hot key, here 1 for Start and Esc
  // for Exit; without it the digits serve. With KHITS=1 a hot key chooses at once, with KHITS=2
  // the first press only moves the focus. In the Shift-Tab case the focus goes 1, 2, 3 and back to
  // 2.
  const Case cases[] = {
      {"[2][Go?][Start|Exit][1\\esc]", "KHITS=1", {keys::kEsc}, 2},
      {"[2][Go?][Start|Exit][1\\esc]", "KHITS=2", {keys::kEsc, keys::kEnter}, 2},
      {"[2][Go?][A|B|C|D]", "KHITS=1", {'3'}, 3},                            // default hot keys
      {"[2][Go?][A|B|C|D]", "KHITS=1", {'x', keys::kTab, keys::kEnter}, 2},  // x ignored
      {"[2][Go?][A|B|C]", "KHITS=1", {keys::kLeft, keys::kEnter}, 3},        // wraps to the last
      {"[2][Go?][A|B|C]",
       "KHITS=1",
       {keys::kRight, keys::kRight, keys::kShiftTab, keys::kEnter},
       2},
      {"[2][Go?][A|B]", "KHITS=1", {'5', keys::kEnter}, 1},  // no button 5: ignored
      {"[2][Go?][A|B]", "KHITS=2", {'2', '2'}, 2},           // second press chooses
  };
  for (const Case& c : cases) {
    // A new machine for each case keeps options and unread keys from reaching the next one.
    Machine m;
    Start(m);
    WOptions(m.gui(), c.options);
    for (uint16_t k : c.keys) {
      m.front_end().Key(KeyWord(k));
    }
    EXPECT_EQ(DoDialog(m.gui(), c.dialog), c.want) << c.dialog << " " << c.options;
  }
}

TEST(Dialogs, MouseClicksOnButtons) {
  Machine m;
  Start(m, "NOEXPLODE,MOUSE");
  // "[0][Q][A|B]": 26 x 9 at (27, 8); the second button's box covers columns 40-49,
  // rows 14-16. With MCLICKS=2 the first click takes the focus, the second chooses.
  m.front_end().Mouse(0, 5, 0, 1);
  // Click takes cells counted from 0, so this is column 42, row 15: the caption row of the second
  // button.
  m.front_end().Click(41, 14);
  m.front_end().Click(41, 14);
  EXPECT_EQ(DoDialog(m.gui(), "[0][Q][A|B]"), 2);
  // Now a single click must both focus and choose, so only one is scripted below.
  WOptions(m.gui(), "MCLICKS=1");
  m.front_end().Mouse(0, 5, 0, 1);
  m.front_end().Click(41, 14);
  EXPECT_EQ(DoDialog(m.gui(), "[0][Q][A|B]"), 2);
}

// A box placed at (10, 5): each icon in its colour from interior column 1, the text after the
// icon's width plus one blank (icon 11 is no icon).
TEST(Dialogs, IconsOffsetTheTextByTheirWidth) {
  struct Case {
    int icon, width;
    int glyph_col;  // a column of the icon's third row, and the character there
    uint8_t glyph;
  } cases[] = {
      {1, 5, 3, 0xDB},  {2, 7, 4, 0xDB},   {3, 10, 4, 'S'},  {4, 9, 4, 'R'},
      {5, 9, 5, 'O'},   {6, 12, 3, 0xC0},  {7, 12, 5, 0xFE}, {8, 12, 3, 0xDF},
      {9, 12, 3, 0xF8}, {10, 10, 2, 0xDB}, {11, 0, 1, ' '},
  };
  for (const Case& c : cases) {
    Machine m;
    Start(m);
    Gui& g = m.gui();
    std::string text;
    // Filled in by the F2 procedure while the box is up; after DialogBox returns these cells show
    // the desktop again.
    uint8_t glyph = 0, glyph_attr = 0;
    SetHotKey(
        g, 2,
        [&] {
          // The icon starts at column 11, so the text of icon 1, 5 wide, starts at 11 + 5 + 1 =
          // 17. Without an icon it starts at column 12.
          text = m.Bytes(11 + c.width + 1, 6, 4);
          glyph = m.Char(10 + c.glyph_col, 8);
          glyph_attr = m.Attr(10 + c.glyph_col, 8);
        },
        "");
    m.front_end().Keys({keys::F(2), keys::kEnter});
    DialogBox(g, 10, 5, kWhite, kRed, kBlack, kBlack, kCyan, kWhite, kBlue, 1, 1,
              "[" + std::to_string(c.icon) + "][Text][OK]");
    EXPECT_EQ(text, "Text") << "icon " << c.icon;
    EXPECT_EQ(glyph, c.glyph) << "icon " << c.icon;
    // Icon 11 draws nothing, so its cell has no icon colour to compare.
    if (c.width > 0) {
      EXPECT_EQ(glyph_attr, MapAttr(g, kRed, kLightGray)) << "icon " << c.icon;
    }
  }
}

// The seven button styles as drawn (rows y, y+1, y+2 of the first of two buttons, from its
// column), and whether a click on the second button's caption chooses it (not in 4 and 6).
TEST(Dialogs, ButtonStylesAndWhereAClickLands) {
  const std::string c = "   A    ";
  const std::string top1 = "\xC9" + std::string(8, '\xCD') + "\xBB";
  const std::string bottom1 = "\xC8" + std::string(8, '\xCD') + "\xBC";
  const std::string blank(10, ' ');
  struct Case {
    int style;
    // The three rows of 10 cells joined by '/', in the same form as the hot key procedure builds
    // them.
    std::string rows;
    bool clickable;
  } cases[] = {
      {1, top1 + "/\xBA" + c + "\xBA/" + bottom1, true},
      {2, blank + "/ " + c + "\xDC/ " + std::string(9, '\xDF'), true},
      {3, std::string(9, '\xDC') + " / " + c + "\xDB/\xDF" + std::string(8, '\xDC') + "\xDB", true},
      {4, blank + "/ " + c + "\xDC/ " + std::string(9, '\xDF'), false},
      {5, blank + "/ " + c + " /" + blank, true},
      {6, blank + "/ " + c + " /" + blank, false},
      {7, blank + "/<" + c + ">/" + blank, true},
  };
  for (const Case& k : cases) {
    Machine m;
    Start(m, "NOEXPLODE,MOUSE,MCLICKS=1");
    Gui& g = m.gui();
    std::string rows;
    // "[0][T][A|B]" at (10, 5): 26 wide, the buttons on interior row 6 from columns 2 and 13.
    SetHotKey(
        g, 2,
        [&] { rows = m.Bytes(12, 11, 10) + "/" + m.Bytes(12, 12, 10) + "/" + m.Bytes(12, 13, 10); },
        "");
    m.front_end().Mouse(0, 20, 0, 1);
    m.front_end().Keys({keys::F(2)});
    m.front_end().Mouse(0, 20, 0, 20);
    // Column 26, row 12 counted from 1; the second button covers columns 23 to 32.
    m.front_end().Click(25, 11);  // on the second caption
    // Ends the dialog when the click did not: the focus is still on the first button, so styles 4
    // and 6 answer 1.
    m.front_end().Keys({keys::kEnter});
    const int chosen = DialogBox(g, 10, 5, kWhite, kRed, kBlack, kBlack, kCyan, kBlack, kCyan,
                                 k.style, k.style, "[0][T][A|B]");
    EXPECT_EQ(rows, k.rows) << "style " << k.style;
    EXPECT_EQ(chosen, k.clickable ? 2 : 1) << "style " << k.style;
  }
}

TEST(Dialogs, BoxWiderThanTheScreenStaysOnIt) {
  Machine m;
  Start(m);
  Snapshot shot;
  OnF2(m, shot);
  m.front_end().Keys({keys::F(2), keys::kEnter});
  const std::string caption(40, 'c');
  EXPECT_EQ(DoDialog(m.gui(), "[6][" + std::string(80, 't') + "][" + caption + "|" + caption + "|" +
                                  caption + "]"),
            1);
  // Centring would give (80 - 96) / 2 = -8, so the left edge is held at column 1.
  EXPECT_EQ(shot.frame.x1, 1);  // 12 + 80 + 4 columns wide: from the left edge
  EXPECT_EQ(shot.frame.y1, 8);
}

TEST(Dialogs, NestedDialogsHaveTheirOwnWindows) {
  Machine m;
  Start(m);
  Gui& g = m.gui();
  int inner = 0;
  std::string names;
  SetHotKey(
      g, 3,
      [&] {
        names += FindWin(g, "[0]iDIALOG1") >= 1 ? "1" : "-";
        // Runs inside the outer dialog's key wait, so two dialogs are open at once and need
        // different window names.
        inner = DoDialog(g, "[3][Inner][Yes|No]");
      },
      "");
  SetHotKey(
      g, 2, [&] { names += FindWin(g, "[0]iDIALOG2") >= 1 ? "2" : "-"; }, "");
  // F3 opens the inner box, which uses up F2, Tab and the first Enter and so answers 2. The last
  // Enter is left for the outer box, whose focus has not moved.
  m.front_end().Keys({keys::F(3), keys::F(2), keys::kTab, keys::kEnter, keys::kEnter});
  EXPECT_EQ(DoDialog(g, "[4][Outer][OK|Cancel]"), 1);
  EXPECT_EQ(inner, 2);
  EXPECT_EQ(names, "12");
}

TEST(Dialogs, ImproperStringsEndTheProgram) {
  struct Case {
    std::string dialog, message;
  } cases[] = {
      {"1][x][OK]", "WDoDialogBox: Improper Dialog input format: 1][x][OK]"},
      {"[a][x][OK]", "WDoDialogBox: Improper Dialog Type: [a][x][OK]"},
  };
  for (const auto& c : cases) {
    Machine m;
    Start(m);
    // Run catches the end of the program and hands back its exit code, so the test itself goes on.
    const auto outcome = m.Run([&] { DoDialog(m.gui(), c.dialog); });
    EXPECT_EQ(outcome.exit_code, 1);
    EXPECT_NE(m.Screen().find(c.message), std::string::npos) << c.message;
  }
}

TEST(InputFields, TextEditing) {
  struct Case {
    std::string initial;
    std::vector<uint16_t> keys;
    std::string want;
  };
  const uint16_t ins = keys::kIns, del = keys::kDel, home = keys::kHome, end = keys::kEnd;
  const uint16_t bs = keys::kBackspace, enter = keys::kEnter, left = keys::kLeft;
  // Fields start in overwrite mode with the cursor on the first character. In "ab cd ef" two word
  // steps lead from 1 to 4 to 7, where X replaces the e. At the full width of 10 the cursor stays
  // on the last cell, so k replaces j.
  const Case cases[] = {
      {"hello", {'J', enter}, "Jello"},  // overwrite at 1
      {"hello", {ins, 'J', enter}, "Jhello"},
      {"abcdefghij", {ins, 'X', enter}, "Xabcdefghi"},  // insert drops the last
      {"hello", {end, '!', enter}, "hello!"},
      {"hello", {end, bs, bs, enter}, "hel"},
      {"hello", {del, enter}, "ello"},
      {"ab cd ef", {keys::kCtrlRight, keys::kCtrlRight, 'X', enter}, "ab cd Xf"},
      {"ab cd ef", {end, keys::kCtrlLeft, 'X', enter}, "ab cd Xf"},
      {"hello", {*keys::Ctrl('y'), 'n', 'o', enter}, "no"},
      {"hello", {end, left, left, home, 'Y', enter}, "Yello"},
      {"",
       {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', enter},
       "abcdefghik"},                                // width 10
      {"hello", {keys::kEsc, 'x', enter}, "xello"},  // NOREADESC: ESC is ignored
      {"hello", {keys::kShiftTab}, "hello"},
  };
  for (const Case& c : cases) {
    Machine m;
    Start(m);
    MakeWin(m.gui(), 5, 5, 40, 10, kBlack, kCyan, kBlack, kCyan, "[0]Form");
    GotoXY(m.gui(), 3, 2);
    for (uint16_t k : c.keys) m.front_end().Key(KeyWord(k));
    EXPECT_EQ(InputText(m.gui(), 10, kWhite, kBlue, c.initial), c.want) << c.initial;
    // The cursor is back at the column where the field began, not where editing stopped.
    EXPECT_EQ(WhereX(m.gui()), 3);
  }
}

TEST(InputFields, EventsAndEsc) {
  Machine m;
  Start(m);
  Gui& g = m.gui();
  WOptions(g, "EVENTS");
  m.front_end().Text("ab");
  m.front_end().Keys({keys::kTab});
  EXPECT_EQ(InputText(g, 8, kWhite, kBlue, ""), "ab");
  // An ordinary key that ends the field is reported by its character with scan 255; an extended
  // key, such as PgDn below, by character 0 and its scan code.
  EXPECT_EQ(g.event_key, 9);
  EXPECT_EQ(g.event_scan, 255);
  m.front_end().Keys({keys::kPgDn});
  EXPECT_EQ(InputText(g, 8, kWhite, kBlue, "q"), "q");
  EXPECT_EQ(g.event_key, 0);
  EXPECT_EQ(g.event_scan, 0x51);
  // The cursor is already on the first character, so with EVENTS the left arrow leaves the field
  // instead of moving.
  m.front_end().Keys({keys::kLeft});
  InputText(g, 8, kWhite, kBlue, "q");
  EXPECT_EQ(g.event_scan, 75);
  WOptions(g, "NOEVENTS,READESC");
  m.front_end().Keys({keys::kEsc});
  // With READESC the answer is the Esc character itself, in place of the field's text.
  EXPECT_EQ(InputText(g, 8, kWhite, kBlue, "q"), "\x1b");
}

TEST(InputFields, NumberAsksAgainUntilValid) {
  Machine m;
  Start(m);
  Gui& g = m.gui();
  m.front_end().Text("abc");
  m.front_end().Keys({keys::kEnter});
  // The rejected text must not remain in the field: typing 42 over "abc" would leave "42c", which
  // is no number either.
  m.front_end().Text("42");
  m.front_end().Keys({keys::kEnter});
  EXPECT_EQ(InputNumber(g, 5, kWhite, kBlue, -1), 42);
  struct Case {
    std::vector<uint16_t> keys;
    // Negative answers tell which key ended the field: -2 for Tab, -3 for Ctrl-O. Enter alone
    // keeps the initial 500, and End then 0 appends a digit.
    long want;
  } cases[] = {
      {{keys::kTab}, -2},
      {{*keys::Ctrl('o')}, -3},
      {{keys::kEnter}, 500},
      {{keys::kEnd, '0', keys::kEnter}, 5000},
  };
  WOptions(g, "READESC");
  for (const auto& c : cases) {
    for (uint16_t k : c.keys) m.front_end().Key(k);
    EXPECT_EQ(InputNumber(g, 5, kWhite, kBlue, 500), c.want);
  }
  // Needs the READESC set above; under NOREADESC a field ignores this key.
  m.front_end().Keys({keys::kEsc});
  EXPECT_EQ(InputNumber(g, 5, kWhite, kBlue, 500), -1);
}

}  // namespace
}  // namespace gui_test
