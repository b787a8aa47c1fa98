// Menus: hot keys, KHITS, MCLICKS, the grid moves, the scrolling list, option fields and the
// list viewer.
#include "gui/menus/menus.h"

#include <gtest/gtest.h>

#include "gui/input/input.h"
#include "gui/menus/menu_keys.h"
#include "platform/keys.h"
#include "tests/gui/gui_test_machine.h"

namespace gui_test {
namespace {

using namespace gui;
namespace keys = pc::keys;

const std::vector<std::string> kThree = {"One  ", "Two  ", "Three"};

TEST(MenuKeys, AlphabetsAndGridMoves) {
  EXPECT_EQ(ExpandMenuKeys("a", 3), "ABC");
  EXPECT_EQ(ExpandMenuKeys("1", 11), "123456789AB");
  EXPECT_EQ(ExpandMenuKeys("0", 2), "01");
  EXPECT_EQ(ExpandMenuKeys("xyz", 2), "xy");
  EXPECT_EQ(GridMenuKey('b'), 'B');
  EXPECT_EQ(GridMenuKey('`'), '@');
  EXPECT_EQ(GridMenuKey('z'), 'z');
  // 3 columns of 3 rows, 7 items: column 2 holds item 7 only.
  struct Case {
    GridPos from;
    uint8_t scan;
    GridPos want;
  } cases[] = {
      {{0, 1}, 0x4D, {1, 1}}, {{2, 1}, 0x4D, {0, 1}}, {{1, 2}, 0x4D, {1, 2}},
      {{0, 2}, 0x4B, {0, 2}}, {{0, 1}, 0x4B, {2, 1}}, {{0, 1}, 0x48, {0, 3}},
      {{2, 1}, 0x48, {2, 1}}, {{0, 3}, 0x50, {0, 1}}, {{2, 1}, 0x50, {2, 1}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(GridMove(c.from, c.scan, 3, 3, 7), c.want)
        << c.from.column << "," << c.from.row << " scan " << int(c.scan);
  }
}

TEST(Menus, HotKeysKeysHitsEscAndCase) {
  struct Case {
    std::string options;
    std::vector<uint16_t> keys;
    int want;
  };
  const Case cases[] = {
      {"KHITS=1", {'b'}, 2},
      {"KHITS=2", {'b', keys::kEnter}, 2},
      {"KHITS=2", {'c', 'a', keys::kEnter}, 1},
      {"KHITS=1", {keys::kDown, keys::kDown, keys::kEnter}, 3},
      {"KHITS=1", {keys::kUp, keys::kEnter}, 3},
      {"KHITS=1", {keys::kEsc}, -1},
      {"KHITS=1,NOESC", {keys::kEsc, keys::kDown, keys::kEnter}, 2},
  };
  for (const Case& c : cases) {
    Machine m;
    Start(m);
    WOptions(m.gui(), c.options);
    for (uint16_t k : c.keys) m.front_end().Key(KeyWord(k));
    EXPECT_EQ(PopMenu(m.gui(), kThree, 3, 1, 10, "A", 10, 5, kBlack, kCyan, "[0]Menu"), c.want)
        << c.options;
  }
}

TEST(Menus, ItemRowsAndTheWindowPutBack) {
  Machine m;
  Start(m);
  const std::string before = m.Cells();
  std::string row1, row3;
  SetHotKey(
      m.gui(), 2,
      [&] {
        row1 = m.Bytes(12, 6, 10);
        row3 = m.Bytes(12, 8, 10);
      },
      "");
  m.front_end().Keys({keys::F(2), keys::kEnter});
  EXPECT_EQ(PopMenu(m.gui(), kThree, 3, 1, 10, "A", 10, 5, kBlack, kCyan, "[0]Menu"), 1);
  EXPECT_EQ(row1, " A \xB3 One  ");  // border set 2: the single vertical line
  EXPECT_EQ(row3, " C \xB3 Three");
  EXPECT_EQ(m.DiffFrom(before), "");
}

// The highlight bar is MLFORE on MLBACK; on a black-on-grey menu, where a white MLBACK would
// not show, the grid takes WHITE on MLFORE and the scrolling list MLFORE on BLACK.
TEST(Menus, HighlightBarColours) {
  struct Case {
    int back;
    int count;  // 3: the grid; 15 in 10 rows: the scrolling list
    uint8_t bar;
  } cases[] = {
      {kCyan, 3, 0x70},
      {kCyan, 15, 0x70},
      {kLightGray, 3, 0x0F},
      {kLightGray, 15, 0x00},
  };
  for (const Case& c : cases) {
    Machine m;
    Start(m);
    uint8_t bar = 0, other = 0;
    SetHotKey(
        m.gui(), 2,
        [&] {
          bar = m.Attr(16, 6);
          other = m.Attr(16, 7);
        },
        "");
    m.front_end().Keys({keys::F(2), keys::kEnter});
    std::vector<std::string> items(15, "Item ");
    PopMenu(m.gui(), items, c.count, 1, 10, "", 10, 5, kBlack, c.back, "[0]Menu");
    EXPECT_EQ(bar, c.bar) << c.back << " " << c.count;
    EXPECT_EQ(other, MapAttr(m.gui(), kBlack, c.back)) << c.back << " " << c.count;
  }
}

// ShowMenu leaves its window open, as wide as the items with their key part.
TEST(Menus, ShowMenuKeepsItsWindow) {
  Machine m;
  Start(m);
  m.front_end().Keys({keys::kDown, keys::kEnter});
  EXPECT_EQ(ShowMenu(m.gui(), kThree, 3, 1, 10, "", 10, 5, kBlack, kCyan, "[0]Shown"), 2);
  const int slot = FindWin(m.gui(), "[0]Shown");
  ASSERT_GE(slot, 1);
  EXPECT_EQ(m.gui().windows.at(slot).x2, 10 + (5 + 6) + 2);
  EXPECT_EQ(m.gui().windows.at(slot).y2, 5 + 3 + 1);
}

TEST(Menus, LowerCaseZIsNotRaisedButBackquoteIsTheAtSign) {
  Machine m;
  Start(m, "NOEXPLODE,KHITS=1");
  Gui& g = m.gui();
  MakeWin(g, 5, 5, 30, 10, kBlack, kCyan, kBlack, kCyan, "[0]Grid");
  const std::vector<std::string> items = {"at ", "zed"};
  m.front_end().Key(KeyWord('z'));
  m.front_end().Key(KeyWord('`'));
  int choice = 2;
  MenuPick(g, items, 2, 1, 2, "@Z", choice);
  EXPECT_EQ(choice, 1);
}

TEST(Menus, NotEnoughKeysEndsTheProgram) {
  Machine m;
  Start(m);
  const auto outcome =
      m.Run([&] { PopMenu(m.gui(), kThree, 3, 1, 10, "AB", 10, 5, kBlack, kCyan, "[0]Menu"); });
  EXPECT_EQ(outcome.exit_code, 1);
  EXPECT_NE(m.Screen().find("Not Enough Keys For Menu"), std::string::npos);
}

TEST(Menus, MouseClicksWithTwoClicks) {
  Machine m;
  Start(m, "NOEXPLODE,MOUSE");
  // Items at screen column 12, rows 6-8: the first click on item 3 moves the bar, the second
  // chooses it.
  m.front_end().Mouse(0, 5, 0, 1);
  m.front_end().Click(16, 7);
  m.front_end().Click(16, 7);
  EXPECT_EQ(PopMenu(m.gui(), kThree, 3, 1, 10, "A", 10, 5, kBlack, kCyan, "[0]Menu"), 3);
  m.front_end().Mouse(0, 5, 0, 1);
  m.front_end().Click(16, 6, 2);  // the right button is ESC
  EXPECT_EQ(PopMenu(m.gui(), kThree, 3, 1, 10, "A", 10, 5, kBlack, kCyan, "[0]Menu"), -1);
}

std::vector<std::string> Numbered(int n) {
  std::vector<std::string> items;
  for (int i = 1; i <= n; ++i)
    items.push_back("Item " + std::string(i < 10 ? "0" : "") + std::to_string(i));
  return items;
}

TEST(Menus, LongMenuScrollsWithMarkers) {
  Machine m;
  Start(m);
  const auto items = Numbered(15);
  std::vector<std::string> pictures;
  // Window (10,5)-(25,16): rows 6-15 show ten items from column 12, with the key and marker
  // part although the menu has no hot keys.
  SetHotKey(
      m.gui(), 2, [&] { pictures.push_back(m.Bytes(12, 6, 12) + "/" + m.Bytes(12, 15, 12)); }, "");
  std::vector<uint16_t> script = {keys::F(2)};
  for (int i = 0; i < 10; ++i) script.push_back(keys::kDown);
  script.push_back(keys::F(2));
  script.push_back(keys::kPgDn);
  script.push_back(keys::F(2));
  script.push_back(keys::kEnter);
  for (uint16_t k : script) m.front_end().Key(k);
  EXPECT_EQ(PopMenu(m.gui(), items, 15, 1, 10, "", 10, 5, kBlack, kCyan, "[0]Long"), 15);
  ASSERT_EQ(pictures.size(), 3u);
  EXPECT_EQ(pictures[0], "   \xFE Item 01/   \x1F Item 10");
  EXPECT_EQ(pictures[1], "   \x1E Item 02/   \x1F Item 11");
  EXPECT_EQ(pictures[2], "   \x1E Item 06/   \xFE Item 15");
}

TEST(Menus, ScrollingPagingKeys) {
  const auto items = Numbered(15);
  struct Case {
    std::vector<uint16_t> keys;
    int want;
    std::string first_row;  // the item shown on the list's first row at the end
  } cases[] = {
      {{keys::kEnd}, 15, "Item 06"},
      {{keys::kEnd, keys::kPgUp}, 5, "Item 01"},
      {{keys::kPgDn, keys::kPgDn}, 15, "Item 06"},
      {{keys::kPgDn, keys::kHome}, 1, "Item 01"},
      {{keys::kUp, keys::kPgUp}, 1, "Item 01"},  // not before the first item
  };
  for (const Case& c : cases) {
    Machine m;
    Start(m);
    std::string first_row;
    SetHotKey(
        m.gui(), 2, [&] { first_row = m.Bytes(17, 6, 7); }, "");
    for (uint16_t k : c.keys) m.front_end().Key(k);
    m.front_end().Keys({keys::F(2), keys::kEnter});
    EXPECT_EQ(PopMenu(m.gui(), items, 15, 1, 10, "", 10, 5, kBlack, kCyan, "[0]Long"), c.want)
        << c.want;
    EXPECT_EQ(first_row, c.first_row) << c.want;
  }
}

TEST(Menus, ScrollingHotKeysAndMouseMarkers) {
  Machine m;
  Start(m, "NOEXPLODE,MOUSE,KHITS=1");
  const auto items = Numbered(15);
  m.front_end().Key(KeyWord('m'));  // the 13th hot key of "A": scrolls item 13 into view
  EXPECT_EQ(PopMenu(m.gui(), items, 15, 1, 10, "A", 10, 5, kBlack, kCyan, "[0]Long"), 13);
  // A click on the down arrow (row 15, column 15) moves one item down; Enter chooses.
  m.front_end().Mouse(0, 20, 0, 1);
  m.front_end().Click(14, 14);
  m.front_end().Keys({keys::kEnter});
  EXPECT_EQ(PopMenu(m.gui(), items, 15, 1, 10, "", 10, 5, kBlack, kCyan, "[0]Long"), 2);
}

TEST(Menus, ScrollingHeldArrowRepeatsAndDraggingBelowScrolls) {
  Machine m;
  Start(m, "NOEXPLODE,MOUSE");
  const auto items = Numbered(15);
  // The down arrow held for a while moves more than one item.
  m.front_end().Mouse(0, 20, 0, 1);
  m.front_end().Mouse(14, 14, 1, 400);
  m.front_end().Mouse(14, 14, 0, 2);
  m.front_end().Keys({keys::kEnter});
  EXPECT_GT(PopMenu(m.gui(), items, 15, 1, 10, "", 10, 5, kBlack, kCyan, "[0]Long"), 2);
  // Pressed on item 3 (row 8), then dragged below the list (row 19): the list scrolls down
  // to its end while the button stays down.
  m.front_end().Mouse(0, 20, 0, 1);
  m.front_end().Mouse(16, 7, 1, 3);
  m.front_end().Mouse(16, 18, 1, 4000);
  m.front_end().Mouse(16, 18, 0, 2);
  m.front_end().Keys({keys::kEnter});
  EXPECT_EQ(PopMenu(m.gui(), items, 15, 1, 10, "", 10, 5, kBlack, kCyan, "[0]Long"), 15);
}

TEST(Menus, EventsModeEndsOnAnyKeyAndReportsIt) {
  Machine m;
  Start(m);
  Gui& g = m.gui();
  WOptions(g, "EVENTS");  // not a start option
  m.front_end().Keys({keys::kTab});
  EXPECT_EQ(PopMenu(g, kThree, 3, 1, 10, "A", 10, 5, kBlack, kCyan, "[0]Menu"), 1);
  EXPECT_EQ(g.event_key, 9);
  m.front_end().Keys({keys::kDown});
  EXPECT_EQ(PopMenu(g, kThree, 3, 1, 10, "A", 10, 5, kBlack, kCyan, "[0]Menu"), 2);
  EXPECT_EQ(g.event_key, 0);
  EXPECT_EQ(g.event_scan, 0x50);
  // The option field ends on PgDn and reports its scan code.
  MakeWin(g, 5, 3, 40, 12, kBlack, kCyan, kBlack, kCyan, "[0]Form");
  const std::vector<std::string> items = {"Red  ", "Green"};
  int current = 1;
  m.front_end().Keys({keys::kPgDn});
  PickField(g, current, items, 2, kWhite, kBlue);
  EXPECT_EQ(current, 1);
  EXPECT_EQ(g.event_key, 0);
  EXPECT_EQ(g.event_scan, 0x51);
}

TEST(PickField, EscUnderNoReadEscAndReadEsc) {
  const std::vector<std::string> items = {"Red  ", "Green", "Blue "};
  struct Case {
    std::string options;
    std::vector<uint16_t> keys;
    int want;
  } cases[] = {
      {"NOREADESC", {keys::kEsc, keys::kDown, keys::kEnter}, 3},
      {"READESC", {keys::kEsc}, -1},
      {"NOREADESC", {keys::kUp, keys::kEnter}, 1},
      {"NOREADESC", {' ', keys::kDown, keys::kEnter}, 3},  // the list, its second item
      {"NOREADESC", {keys::kTab}, 2},
  };
  for (const auto& c : cases) {
    Machine m;
    Start(m);
    Gui& g = m.gui();
    WOptions(g, c.options);
    MakeWin(g, 5, 3, 40, 12, kBlack, kCyan, kBlack, kCyan, "[0]Form");
    GotoXY(g, 4, 2);
    for (uint16_t k : c.keys) m.front_end().Key(KeyWord(k));
    int current = 2;
    PickField(g, current, items, 3, kWhite, kBlue);
    EXPECT_EQ(current, c.want) << c.options;
    EXPECT_EQ(g.state.current_name, "[0]Form");
  }
}

// A click on the field's text opens the list (as Space); a click elsewhere ends the field (as
// Enter).
TEST(PickField, MouseClicks) {
  const std::vector<std::string> items = {"Red  ", "Green", "Blue "};
  struct Case {
    int col, row;  // 0-based cell of the click
    std::vector<uint16_t> keys;
    int want;
  } cases[] = {
      {10, 4, {keys::kDown, keys::kEnter}, 3},  // on "Green": the list, its third item
      {30, 10, {}, 2},                          // elsewhere: the field ends as it is
  };
  for (const auto& c : cases) {
    Machine m;
    Start(m, "NOEXPLODE,MOUSE");
    Gui& g = m.gui();
    MakeWin(g, 5, 3, 40, 12, kBlack, kCyan, kBlack, kCyan, "[0]Form");
    GotoXY(g, 4, 2);  // the field from screen column 9, row 5
    m.front_end().Mouse(0, 20, 0, 1);
    m.front_end().Click(c.col, c.row);
    for (uint16_t k : c.keys) m.front_end().Key(k);
    int current = 2;
    PickField(g, current, items, 3, kWhite, kBlue);
    EXPECT_EQ(current, c.want) << c.col;
    EXPECT_EQ(FindWin(g, "[0]Options"), -1);
  }
}

// The left button held below the view scrolls it down; the right button ends the viewer.
TEST(ScrollView, MouseScrollsAndTheRightButtonEnds) {
  Machine m;
  Start(m, "NOEXPLODE,MOUSE");
  Gui& g = m.gui();
  MakeWin(g, 1, 2, 30, 12, kBlack, kCyan, kBlack, kCyan, "[0]View");
  const std::vector<std::string> lines = Numbered(20);
  m.front_end().Mouse(0, 20, 0, 1);
  m.front_end().Mouse(5, 9, 1, 80);  // row 10: below the five rows from row 3
  m.front_end().Mouse(5, 9, 0, 2);
  m.front_end().Click(5, 5, 2);
  GotoXY(g, 1, 1);
  ScrollView(g, lines, -1, 20, 8, 5);
  EXPECT_NE(m.Bytes(2, 3, 7), "Item 01");
  EXPECT_EQ(m.Bytes(2, 7, 7), "Item 20");  // held long enough: the last page
}

TEST(ScrollView, KeysMoveTheView) {
  Machine m;
  Start(m);
  Gui& g = m.gui();
  MakeWin(g, 1, 2, 30, 8, kBlack, kCyan, kBlack, kCyan, "[0]View");
  std::vector<std::string> lines = Numbered(20);
  for (auto& line : lines) line += " line";
  std::vector<std::string> pictures;
  SetHotKey(
      g, 2, [&] { pictures.push_back(m.Bytes(2, 3, 8) + "/" + m.Bytes(2, 7, 8)); }, "");
  for (uint16_t k :
       {keys::kPgDn, keys::F(2), keys::kEnd, keys::F(2), keys::kRight, keys::F(2), keys::kHome,
        keys::kUp, keys::F(2), keys::kCtrlRight, keys::F(2), keys::kEsc}) {
    m.front_end().Key(k);
  }
  GotoXY(g, 1, 1);
  ScrollView(g, lines, -1, 20, 8, 5);
  ASSERT_EQ(pictures.size(), 5u);
  EXPECT_EQ(pictures[0], "Item 06 /Item 10 ");
  EXPECT_EQ(pictures[1], "Item 16 /Item 20 ");
  EXPECT_EQ(pictures[2], "tem 16 l/tem 20 l");
  EXPECT_EQ(pictures[3], "tem 01 l/tem 05 l");
  EXPECT_EQ(pictures[4], " 01 line/ 05 line");  // from column 12 - 8 + 1
}

}  // namespace
}  // namespace gui_test
