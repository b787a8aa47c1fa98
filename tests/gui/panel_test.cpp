// The control panel (options put back, key recording through it) and the help viewer.
#include "gui/panel/panel.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>

#include "gui/dialogs/dialogs.h"
#include "gui/input/input.h"
#include "gui/menus/menus.h"
#include "platform/keys.h"
#include "tests/gui/gui_test_machine.h"

namespace gui_test {
namespace {

using namespace gui;
namespace keys = pc::keys;

void Type(Machine& m, std::initializer_list<uint16_t> words) {
  for (uint16_t k : words) m.front_end().Key(KeyWord(k));
}

TEST(ControlPanel, F9InsideAMenuAndTheMenuGoesOn) {
  Machine m;
  Start(m, "NOEXPLODE,BORDER=1");
  Gui& g = m.gui();
  InitHotKeys(g);
  WOptions(g, "NOESC,EVENTS");
  WOptions(g, "NOEVENTS");
  std::string panel;
  SetHotKey(
      g, 2, [&] { panel = m.Screen(); }, "");
  // In the panel: F2 takes a picture, ESC leaves the categories; then the menu's Down, Enter.
  Type(m, {keys::F(9), keys::F(2), keys::kEsc, keys::kDown, keys::kEnter});
  const std::vector<std::string> items = {"One", "Two"};
  EXPECT_EQ(PopMenu(g, items, 2, 1, 5, "", 10, 5, kBlack, kCyan, "[0]Menu"), 2);
  EXPECT_NE(panel.find("Program Controls"), std::string::npos);
  EXPECT_NE(panel.find("Select The Control Panel Category."), std::string::npos);
  EXPECT_EQ(FindWin(g, "Control Panel"), -1);
  EXPECT_TRUE(g.state.options.no_esc);
  EXPECT_EQ(g.state.options.border, 1);
  EXPECT_FALSE(g.state.options.no_active);
  EXPECT_TRUE(static_cast<bool>(g.state.function_keys[8].procedure));  // F9 bound again
  EXPECT_EQ(g.state.function_keys[8].label.str(), "Control Panel       ");
}

// After the panel closed, a click inside the menu or dialog that F9 was pressed in acts there,
// as a click does: it is not turned into Enter for the item or button that had the bar.
TEST(ControlPanel, ClickAfterThePanelActsWhereItLands) {
  const std::vector<std::string> items = {"One  ", "Two  ", "Three"};
  struct Case {
    std::string what;
    std::function<int(Gui&)> run;
    int col, row;  // 0-based cell of the click
    int want;
  } cases[] = {
      {"menu",
       [&](Gui& g) { return PopMenu(g, items, 3, 1, 10, "A", 10, 5, kBlack, kCyan, "[0]Menu"); },
       16, 7, 3},
      {"scrolling menu",
       [&](Gui& g) { return PopMenu(g, items, 3, 1, 2, "", 10, 5, kBlack, kCyan, "[0]Menu"); }, 16,
       6, 2},
      {"dialog", [](Gui& g) { return DoDialog(g, "[0][Q][A|B]"); }, 41, 14, 2},
  };
  for (const Case& c : cases) {
    Machine m;
    Start(m, "NOEXPLODE,MOUSE,MCLICKS=1");
    InitHotKeys(m.gui());
    m.front_end().Mouse(0, 20, 0, 1);
    Type(m, {keys::F(9), keys::kEsc});
    m.front_end().Mouse(0, 20, 0, 50);  // the button stays up while the panel closes
    m.front_end().Click(c.col, c.row);
    EXPECT_EQ(c.run(m.gui()), c.want) << c.what;
    EXPECT_EQ(FindWin(m.gui(), "Control Panel"), -1) << c.what;
  }
}

TEST(ControlPanel, MouseAndKeyHitSettings) {
  Machine m;
  Start(m);
  Gui& g = m.gui();
  // Mouse Configuration: Single Clicks; Keyboard Control: Single Hits (KHITS=1 from then on).
  Type(m, {'M', keys::kEnter, '1', keys::kEnter, keys::kEsc, 'K', keys::kEnter, '1', keys::kEnter,
           keys::kEsc, keys::kEsc});
  ControlPanel(g);
  EXPECT_EQ(g.state.options.mclicks, 1);
  EXPECT_EQ(g.state.options.khits, 1);
}

TEST(ControlPanel, RecordingKeepsExactlyTheTypedKeysAndASecondOneReplacesIt) {
  Machine m;
  Start(m);
  Gui& g = m.gui();
  InitHotKeys(g);
  const auto record = [&](const std::string& typed) {
    // Keyboard Control; Keys File: Ctrl-Y, the name, Enter; Record Keys; out of both menus.
    Type(m, {keys::F(9), 'K', keys::kEnter, '6', keys::kEnter, *keys::Ctrl('y')});
    m.front_end().Text("MINE.KYS");
    Type(m, {keys::kEnter, '3', keys::kEnter, keys::kEsc, keys::kEsc});
    m.front_end().Text(typed);
    Type(m, {keys::F(9), keys::kEsc, 'q'});
    std::string got;
    uint8_t k = 0;
    while ((k = WReadKey(g)) != 'q') got += static_cast<char>(k);
    return got;
  };
  EXPECT_EQ(record("abc"), "abc");
  EXPECT_FALSE(g.keys.recording);
  // The F9 that opened the panel again was typed too: its 0 and scan code end the file.
  EXPECT_EQ(m.ReadFile("MINE.KYS"), std::string("abc\0\x43", 5));
  EXPECT_EQ(record("xy"), "xy");
  EXPECT_EQ(m.ReadFile("MINE.KYS"), std::string("xy\0\x43", 4));
}

TEST(ControlPanel, PlaybackDelayEscKeepsTheDelay) {
  Machine m;
  Start(m);
  Gui& g = m.gui();
  Type(m, {'K', keys::kEnter, '5', keys::kEnter, keys::kEnd, '0', keys::kEnter, '5', keys::kEnter,
           keys::kEsc, keys::kEsc, keys::kEsc});
  WOptions(g, "READESC");
  ControlPanel(g);
  EXPECT_EQ(g.keys.delay_ms, 5000u);
}

// ESC in the keys file field, and a field emptied with Ctrl-Y, both keep the old name: recording
// chosen afterwards writes to it and does not end the program.
TEST(ControlPanel, KeysFileEscOrAnEmptyNameKeepsTheName) {
  struct Case {
    const char* what;
    std::vector<uint16_t> in_field;
  } cases[] = {
      {"ESC", {'X', keys::kEsc}},
      {"empty name", {*keys::Ctrl('y'), keys::kEnter}},
  };
  for (const Case& c : cases) {
    Machine m;
    Start(m);
    Gui& g = m.gui();
    const std::string before(g.keys.file_name.view());
    Type(m, {'K', keys::kEnter, '6', keys::kEnter});
    for (uint16_t k : c.in_field) Type(m, {k});
    Type(m, {'3', keys::kEnter, keys::kEsc, keys::kEsc});
    WOptions(g, "READESC");
    const auto outcome = m.Run([&] { ControlPanel(g); });
    EXPECT_EQ(outcome.exit_code, 0) << c.what;
    EXPECT_EQ(std::string(g.keys.file_name.view()), before) << c.what;
    EXPECT_TRUE(g.keys.recording) << c.what;
    StopRecordingAndPlayback(g);
  }
}

class HelpViewerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Start(m);
    m.WriteFile("APP.HLP",
                "/P:0,1\r\nIndex page\r\n<EOP>\r\n"
                "/P:26,1\r\n/C:Centred\r\nFirst \\\r\nhalf\r\n/F:E\r\n/B:1\r\nColoured\r\n"
                "/M:Left|Right\r\n<EOP>\r\n"
                "/P:26,2\r\nSecond sub-page\r\n");
    g.help_file = "APP.HLP";
    SetHelpProc(g, [this] { HelpViewer(g); });
    InitHotKeys(g);
    SetHotKey(
        g, 2,
        [this] {
          pictures.push_back(m.Screen());
          rows.push_back(m.Row(5));
        },
        "");
  }
  // Opens the viewer with F1, runs the keys, closes it with ESC; 'q' ends the outer read.
  void View(std::initializer_list<uint16_t> inside) {
    Type(m, {keys::F(1)});
    for (uint16_t k : inside) Type(m, {k});
    Type(m, {keys::kEsc, 'q'});
    EXPECT_EQ(GetKey(g), 'q');
  }
  Machine m;
  Gui& g = m.gui();
  std::vector<std::string> pictures;
  std::vector<std::string> rows;
};

TEST_F(HelpViewerTest, PageFormatAndSubPages) {
  g.help_page = 26;
  View({keys::F(2), keys::kPgDn, keys::F(2), keys::kPgDn, keys::F(2)});
  ASSERT_EQ(pictures.size(), 3u);
  // Interior rows 4-21 from column 3; an empty line first, so the centred text is on row 5,
  // interior column (79 - 2) div 2 - 7 div 2 = 35, screen column 37.
  EXPECT_EQ(rows[0].substr(36, 7), "Centred");
  EXPECT_NE(pictures[0].find("First half"), std::string::npos);
  EXPECT_NE(pictures[0].find("Coloured"), std::string::npos);
  EXPECT_NE(pictures[0].find("Left"), std::string::npos);
  EXPECT_NE(pictures[1].find("Second sub-page"), std::string::npos);
  EXPECT_NE(pictures[2].find("Second sub-page"), std::string::npos);  // no sub-page 3
  EXPECT_EQ(FindWin(g, "[5]Help!|<ESC>=Exit"), -1);
  EXPECT_TRUE(static_cast<bool>(g.state.function_keys[0].procedure));
}

TEST_F(HelpViewerTest, ColoursOfThePage) {
  g.help_page = 26;
  uint8_t coloured = 0, plain = 0;
  SetHotKey(
      g, 2,
      [&] {
        for (int r = 4; r <= 21; ++r) {
          if (m.Row(r).find("Coloured") != std::string::npos) coloured = m.Attr(3, r);
          if (m.Row(r).find("First half") != std::string::npos) plain = m.Attr(3, r);
        }
      },
      "");
  View({keys::F(2)});
  EXPECT_EQ(coloured, 0x1E);  // yellow on blue
  EXPECT_EQ(plain, 0x70);     // black on white (light grey)
}

TEST_F(HelpViewerTest, PageEndsAfterFiftyLines) {
  std::string file = "/P:1,1\r\n";
  for (int i = 1; i <= 60; ++i) file += "L" + std::to_string(i) + "\r\n";
  m.WriteFile("APP.HLP", file);
  g.help_page = 1;
  View({keys::F(2)});
  ASSERT_EQ(pictures.size(), 1u);
  EXPECT_NE(pictures[0].find("L50"), std::string::npos);
  EXPECT_EQ(pictures[0].find("L51"), std::string::npos);
}

TEST_F(HelpViewerTest, MissingPageShowsPageZero) {
  g.help_page = 7;
  View({keys::F(2)});
  ASSERT_EQ(pictures.size(), 1u);
  EXPECT_NE(pictures[0].find("Index page"), std::string::npos);
}

TEST_F(HelpViewerTest, NeitherPageNorPageZeroGivesAnEmptyPage) {
  m.WriteFile("APP.HLP", "/P:3,1\r\nOnly three\r\n");
  g.help_page = 7;
  View({keys::F(2), keys::kPgDn, keys::F(2)});
  ASSERT_EQ(pictures.size(), 2u);
  EXPECT_EQ(pictures[0].find("Only three"), std::string::npos);
}

TEST_F(HelpViewerTest, MissingHelpFileEndsWithAClearMessage) {
  g.help_file = "NONE.HLP";
  Type(m, {keys::F(1)});
  const auto outcome = m.Run([&] { GetKey(g); });
  EXPECT_EQ(outcome.exit_code, 2);
  EXPECT_NE(m.Screen().find("Help file \"NONE.HLP\" cannot be opened"), std::string::npos);
}

}  // namespace
}  // namespace gui_test
