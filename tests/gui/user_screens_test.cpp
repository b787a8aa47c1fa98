// Screens as a user meets them: faults found by driving the demonstration in a terminal.
#include <gtest/gtest.h>

#include "gui/gui.h"
#include "gui/input/input.h"
#include "gui/menus/menus.h"
#include "platform/keys.h"
#include "tests/gui/gui_test_machine.h"

namespace gui_test {
namespace {

using namespace gui;

TEST(UserScreens, DraggingAMenuByItsFrameFollowsTheMouseDown) {
  Machine m;
  Start(m, "NOEXPLODE,MOUSE,MOVEABLE,SHADOW");
  Gui& g = m.gui();
  const std::vector<std::string> items = {"One  ", "Two  ", "Three"};
  m.front_end().Mouse(0, 20, 0, 1);  // no button: the menu's wait for a release ends
  m.front_end().Mouse(39, 5, 1);     // press on the top frame row (column 40, row 6)
  m.front_end().Mouse(39, 8, 1);     // three rows down
  m.front_end().Mouse(39, 8, 0);
  int y_seen = 0;
  SetHotKey(
      g, 5, [&] { y_seen = g.windows.at(FindWin(g, "[2]Menu")).y1; }, "probe");
  m.front_end().Keys({pc::keys::F(5), pc::keys::kEsc});
  PopMenu(g, items, 3, 1, 3, "A", 28, 6, kBlack, kCyan, "[2]Menu");
  EXPECT_EQ(y_seen, 9);
}

// Every cell outside the window's frame rectangle as it was before.
std::string OutsideDiff(Machine& m, const std::string& before, const WinRecord& w) {
  const std::string now = m.Cells();
  for (int row = 1; row <= 25; ++row) {
    for (int col = 1; col <= 80; ++col) {
      if (col >= w.x1 && col <= w.x2 + 2 && row >= w.y1 && row <= w.y2 + 1) continue;
      const size_t i = static_cast<size_t>((row - 1) * 160 + (col - 1) * 2);
      if (now[i] != before[i] || now[i + 1] != before[i + 1]) {
        return "column " + std::to_string(col) + ", row " + std::to_string(row);
      }
    }
  }
  return "";
}

TEST(UserScreens, SlidingAWindowByKeysLeavesTheScreenBehindIt) {
  Machine m;
  Start(m, "NOEXPLODE,SHADOW");
  Gui& g = m.gui();
  MakeWin(g, 6, 15, 40, 21, kBlack, kGreen, kWhite, kGreen, "[5]Help!|<ESC>=Exit");
  ExitWin(g);  // its frame dimmed, as making the next window leaves it
  const std::string before = m.Cells();
  MakeWin(g, 50, 19, 74, 22, kWhite, kMagenta, kWhite, kMagenta, "[7]Other");
  m.front_end().Keys(
      {pc::keys::kRight, pc::keys::kRight, pc::keys::kDown, pc::keys::kHome, pc::keys::kEnter});
  DragWin(g, "[7]Other");
  const WinRecord& w = g.windows.at(FindWin(g, "[7]Other"));
  EXPECT_EQ(w.x1, 2);
  EXPECT_EQ(OutsideDiff(m, before, w), "");
}

// An option field on the rows just above the hint line: the list cannot open below it.
TEST(UserScreens, AnOptionFieldLowOnTheScreenOpensAListThatLeavesNoCellsBehind) {
  const std::vector<std::string> colours = {"Black", "Blue ", "Green", "Cyan ", "Red  "};
  for (const int field_row : {20, 21, 22}) {
    Machine m;
    Start(m);
    Gui& g = m.gui();
    StatusLine(g, "status", kWhite, kBlue);
    HintLine(g, "hint", kBlack, kCyan);
    MakeWin(g, 10, field_row - 1, 40, field_row + 1, kBlack, kLightGray, kBlue, kLightGray,
            "[0]Form");
    const std::string before = m.Cells();
    GotoXY(g, 3, 1);
    int current = 2;
    int rows_seen = 0;
    SetHotKey(
        g, 5,
        [&] {
          const WinRecord& list = g.windows.at(FindWin(g, "[0]Options"));
          rows_seen = list.y2 - list.y1 - 1;
          EXPECT_LE(list.y2, 22) << field_row;
        },
        "probe");
    m.front_end().Keys(
        {*pc::keys::ForChar(' '), pc::keys::F(5), pc::keys::kDown, pc::keys::kEnter});
    PickField(g, current, colours, 5, kWhite, kBlue);
    EXPECT_EQ(current, 3) << field_row;
    EXPECT_GE(rows_seen, 1) << field_row;
    // The field shows the new choice; everything else is as before the list opened.
    EXPECT_EQ(m.Bytes(13, field_row, 5), "Green") << field_row;
    std::string after = m.Cells();
    for (int c = 0; c < 5; ++c) {
      const size_t i = static_cast<size_t>((field_row - 1) * 160 + (12 + c) * 2);
      after[i] = before[i];
      after[i + 1] = before[i + 1];
    }
    EXPECT_TRUE(after == before) << field_row;
  }
}

}  // namespace
}  // namespace gui_test
