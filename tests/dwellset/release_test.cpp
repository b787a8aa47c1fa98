// The earlier release of the window library, as DWELLSET selects it: cut dialog strings, one dialog
// window, the built-in function keys and top-left click, no timed tasks, the clock drawn by the
// polls, the resource menu with a title prefix.
#include "gui/release/release.h"

#include <gtest/gtest.h>

#include "gui/dialogs/dialogs.h"
#include "gui/input/input.h"
#include "gui/resource/resource.h"
#include "platform/keys.h"
#include "tests/gui/gui_test_machine.h"

namespace {

using gui_test::Machine;

namespace keys = pc::keys;

// Checks the dialog string cutter on its own, then the earlier release as a whole on a scripted
// machine. Most machine tests queue keys or mouse events, run a library call and then examine the
// window slots, option flags and screen cells. Where the call would go on waiting for input, the
// end of the script throws ScriptExhausted out of it, which leaves its windows open to be
// examined. The release has to be selected before InitGui, since start-up already depends on it.
TEST(CutDialogString, PartsEndAtEachBracketInTurn) {
  struct Case {
    const char* text;
    int icon;
    std::vector<std::string> lines;
    std::vector<std::string> buttons;
    std::string keys;
  };
  // Captions are centred in eight columns with the odd blank on the right: "Yes" gets two before
  // and three after. Without a fourth part the hot keys are the button numbers, "12" for two
  // buttons; with one, its text is used as given, even if shorter than the row of buttons. In
  // "[1]X[A][B]" the second part is "X[A", and dropping its first character leaves "[A".
  const std::vector<Case> cases = {
      {"[1][|Error in Saving Data.][OK]", 1, {"", "Error in Saving Data."}, {"   OK   "}, "1"},
      {"[2][A][Yes|No]", 2, {"A"}, {"  Yes   ", "   No   "}, "12"},
      {"[2][A][Yes|No][\\escN]", 2, {"A"}, {"  Yes   ", "   No   "}, "\x1bN"},
      {"[3][A]", 3, {"A"}, {"   OK   "}, "1"},       // no button part: one "OK"
      {"[1]X[A][B]", 1, {"[A"}, {"   B    "}, "1"},  // cut at "]", not searched for "["
      {"[0][A][B|C|D][9]", 0, {"A"}, {"   B    ", "   C    ", "   D    "}, "9"},
  };
  for (const Case& c : cases) {
    const gui::DialogParse p = gui::CutDialogString(c.text);
    ASSERT_EQ(p.error, gui::DialogParseError::kNone) << c.text;
    EXPECT_EQ(p.dialog.icon, c.icon) << c.text;
    EXPECT_EQ(p.dialog.lines, c.lines) << c.text;
    EXPECT_EQ(p.dialog.buttons, c.buttons) << c.text;
    EXPECT_EQ(p.dialog.hot_keys, c.keys) << c.text;
  }
  // A string that does not open with a bracket is a format error; an icon part that is no number
  // is a type error.
  EXPECT_EQ(gui::CutDialogString("1][A]").error, gui::DialogParseError::kFormat);
  EXPECT_EQ(gui::CutDialogString("[x][A]").error, gui::DialogParseError::kType);
}

// A machine started under the earlier release, with help off, the clock on and no opening
// animation.
class EarlierRelease : public ::testing::Test {
 protected:
  EarlierRelease() {
    // Must come before InitGui, which reads its options and starts up by the rules of the selected
    // release.
    gui::SelectRelease(m.gui(), gui::Release::kEarlier);
    gui::InitGui(m.gui(), ".", gui::kLightGray, gui::kBlue,
                 "KHITS=1,NOEXPLODE,MOUSE,MOVEABLE,NOHELP,CLOCK,");
  }
  // Runs body until the key script is used up; answers false when it ended by itself.
  bool RunsOutOfKeys(const std::function<void()>& body) {
    // The exception unwinds through body without closing the windows it had open, so callers can
    // still inspect them. A normal return means that some key ended the call, which these tests
    // treat as a failure.
    try {
      m.Run(body);
      return false;
    } catch (const pc::ScriptExhausted&) {
      return true;
    }
  }
  gui::Gui& g() { return m.gui(); }
  // Counts exact name matches, to catch a second window of the same name that FindWin would not
  // reveal. Slots are numbered from 1, and a free slot is skipped before its record is read.
  int Windows(std::string_view name) {
    int n = 0;
    for (int slot = 1; slot <= gui::kWinSlots; ++slot) {
      if (!g().windows.is_free(slot) && g().windows.at(slot).name == name) ++n;
    }
    return n;
  }
  Machine m;
};

TEST_F(EarlierRelease, NoTimedTasksAndTheClockDrawnByThePolls) {
  // The 7 is there to show that a refused AddTask leaves id untouched.
  int id = 7, status = 0;
  gui::AddTask(
      g(), [] {}, 0, 0, "task", id, status);
  EXPECT_EQ(status, -1);
  EXPECT_EQ(id, 7);
  EXPECT_EQ(g().tasks.count(), 0);  // not even the clock
  // Start-up with CLOCK has not drawn the time yet; the one poll below must do it.
  EXPECT_NE(m.Bytes(69, 1, 11), "12:05:00 PM");
  gui::WKeyPressed(g());
  EXPECT_EQ(m.Bytes(69, 1, 11), "12:05:00 PM");
}

TEST_F(EarlierRelease, F2OpensTheControlPanelWithoutShadow) {
  m.front_end().Keys({keys::F(2), keys::F(2)});  // the second one inside the panel
  ASSERT_TRUE(RunsOutOfKeys([&] { gui::WReadKey(g()); }));
  EXPECT_EQ(Windows("Control Panel"), 1);
  // The flag that the NOCONTROL option sets is also set while the panel is open, which fits the
  // second F2 opening no other panel.
  EXPECT_TRUE(g().state.options.no_control);
  EXPECT_FALSE(g().windows.at(gui::FindWin(g(), "Control Panel")).shadow);
}

TEST_F(EarlierRelease, OneDialogWindowWhereF2AndF1DoNothing) {
  m.front_end().Keys({keys::F(2), keys::F(1)});
  ASSERT_TRUE(RunsOutOfKeys([&] { gui::DoDialog(g(), "[1][Text][OK|Cancel]"); }));
  // FindWin answers -1 when there is no such window, so the slot is checked before it is used as
  // an index.
  const int slot = gui::FindWin(g(), "[0]DIALOG");
  ASSERT_GE(slot, 1);
  EXPECT_TRUE(g().windows.at(slot).shadow);
  EXPECT_TRUE(g().state.options.no_active);
  EXPECT_EQ(gui::FindWin(g(), "Control Panel"), -1);
  EXPECT_EQ(gui::FindWin(g(), "[5]Help!|<ESC>=Exit"), -1);  // NOHELP
}

TEST_F(EarlierRelease, NoLogoIcon) {
  // F2 does nothing in a dialog, so the box is still open when the script ends.
  m.front_end().Key(keys::F(2));
  ASSERT_TRUE(RunsOutOfKeys([&] { gui::DoDialog(g(), "[10][Hello][OK]"); }));
  const gui::WinRecord& w = g().windows.at(gui::FindWin(g(), "[0]DIALOG"));
  EXPECT_EQ(m.Bytes(w.x1 + 1, w.y1 + 1, 7), " Hello ");  // as icon 0: the text at column 2
}

TEST_F(EarlierRelease, F10DragsTheCurrentWindow) {
  gui::MakeWin(g(), 10, 5, 30, 10, 0, 7, 0, 7, "[2]W");
  // F10 starts the drag, two steps right take x1 from 10 to 12, and Enter drops the window. The
  // reader keeps these keys to itself, so 'x' is the first one it returns.
  m.front_end().Keys({keys::F(10), keys::kRight, keys::kRight, keys::kEnter, 'x'});
  uint8_t key = 0;
  m.Run([&] { key = gui::WReadKey(g()); });
  EXPECT_EQ(key, 'x');
  EXPECT_EQ(g().windows.at(gui::FindWin(g(), "[2]W")).x1, 12);
}

TEST_F(EarlierRelease, ResourceMenuUnderATitlePrefix) {
  m.WriteFile("APP.MNU",
              "MENU_BEGIN \"Main\"\r\n\"One  \"\r\n\"Two  \"\r\nKEYS=\"1\"\r\n"
              "MESG=\"Pick one\"\r\nBACK=CYAN\r\nMENU_END\r\n");
  gui::LoadMenuFile(g(), "APP.MNU");
  // KEYS lists just "1", yet '2' must still choose the second entry.
  m.front_end().Key('2');
  int choice = 0;
  // The menu is looked up by its bare title "Main"; the prefix goes into the window name alone,
  // giving "[2]Main". The window is still there after the choice is made.
  m.Run([&] { choice = gui::ShowResourceMenu(g(), "Main", "[2]", 5, 5); });
  EXPECT_EQ(choice, 2);
  const int slot = gui::FindWin(g(), "[2]Main");
  ASSERT_GE(slot, 1);
  EXPECT_EQ(g().windows.at(slot).back, gui::kCyan);
  EXPECT_EQ(m.Bytes(1, 25, 9), " Pick one");
  EXPECT_EQ(m.Attr(2, 25), 0x1F);  // white on blue
}

TEST_F(EarlierRelease, OptionsItDoesNotKnowChangeNothing) {
  // NOCONTROL contains the text CONTROL as well, so the NO form has to win for no_control to end
  // up set.
  gui::WOptions(g(), "LOCKSHADOW,GEMHBUTTON=3,NOCONTROL");
  EXPECT_FALSE(g().state.options.lock_shadow);
  EXPECT_EQ(g().state.options.gem_hbutton, 1);
  EXPECT_TRUE(g().state.options.shadow);  // the substring rule still finds SHADOW
  EXPECT_TRUE(g().state.options.no_control);
  gui::WOptions(g(), "CONTROL");
  EXPECT_FALSE(g().state.options.no_control);
}

TEST_F(EarlierRelease, TopLeftClickOpensTheControlPanel) {
  m.front_end().Mouse(40, 12, 0, 10);  // the reader first waits for the buttons to be up
  m.front_end().Click(0, 0);
  ASSERT_TRUE(RunsOutOfKeys([&] { gui::WReadKey(g()); }));
  EXPECT_GE(gui::FindWin(g(), "Control Panel"), 1);
}

TEST(EarlierReleaseClick, TopLeftClickOpensNothingInsideADialogOrThePanel) {
  struct Case {
    const char* where;
    // Also selects the call under test: 0 runs DoDialog, another value is queued as a key for
    // WReadKey.
    uint16_t first_key;  // 0: the click comes inside a dialog; F2: inside the control panel
    // Control panels expected at the end; the 1 is the panel F2 opened, so the click must not add
    // another.
    int panels;
  };
  for (const Case& c : {Case{"dialog", 0, 0}, Case{"control panel", keys::F(2), 1}}) {
    SCOPED_TRACE(c.where);
    // A machine for each case, so that windows left open by the first cannot count in the second.
    Machine fresh;
    gui::SelectRelease(fresh.gui(), gui::Release::kEarlier);
    gui::InitGui(fresh.gui(), ".", gui::kLightGray, gui::kBlue, "NOEXPLODE,MOUSE,NOHELP");
    if (c.first_key != 0) fresh.front_end().Key(c.first_key);
    fresh.front_end().Mouse(40, 12, 0, 10);
    fresh.front_end().Click(0, 0);
    fresh.front_end().Mouse(40, 12, 0, 10);
    try {
      fresh.Run([&] {
        if (c.first_key == 0) {
          gui::DoDialog(fresh.gui(), "[1][Text][OK|Cancel]");
        } else {
          gui::WReadKey(fresh.gui());
        }
      });
      // Returning would mean the click had answered the dialog or ended the key reader.
      ADD_FAILURE() << "returned";
    } catch (const pc::ScriptExhausted&) {
    }
    int panels = 0, dialogs = 0;
    for (int slot = 1; slot <= gui::kWinSlots; ++slot) {
      if (fresh.gui().windows.is_free(slot)) continue;
      panels += fresh.gui().windows.at(slot).name == "Control Panel";
      dialogs += fresh.gui().windows.at(slot).name == "[0]DIALOG";
    }
    EXPECT_EQ(panels, c.panels);
    EXPECT_EQ(dialogs, c.first_key == 0 ? 1 : 0);
  }
}

TEST_F(EarlierRelease, BoundFunctionKeysAndF9AreHandedOnAsKeys) {
  bool ran = false;
  gui::SetHotKey(
      g(), 5, [&] { ran = true; }, "Five");
  gui::SetHotKey(
      g(), 9, [&] { ran = true; }, "Nine");
  // The high byte is the scan code and the low byte is 0, which marks a key without a character.
  m.front_end().Keys({0x3F00, 0x4300});  // F5, F9
  std::vector<int> keys;
  m.Run([&] {
    // Such a key takes two reads, first 0 and then its scan code, so two keys need four reads.
    for (int i = 0; i < 4; ++i) keys.push_back(gui::WReadKey(g()));
  });
  EXPECT_FALSE(ran);
  EXPECT_EQ(keys, (std::vector<int>{0, 0x3F, 0, 0x43}));
}

TEST(EarlierReleaseStart, HelpWithoutNohelpAndNoScreenImageSwitch) {
  gui_test::MachineSetup setup;
  setup.command_tail = " /S:IMAGE.SCR";
  Machine m(setup);
  // Seven header bytes, then 24 rows of 80 cells, each a 'Z' and its attribute. Had the switch
  // been read, row 5 would show Z.
  std::string image = "\xFD" + std::string(6, '\0');
  for (int i = 0; i < 24 * 80; ++i) image += "Z\x07";
  // Written before InitGui, so that a missing file cannot be why the image stays off the screen.
  m.WriteFile("IMAGE.SCR", image);
  m.WriteFile("APP.HLP", "/P:0,1\r\nFirst help page\r\n<EOP>\r\n");
  gui::SelectRelease(m.gui(), gui::Release::kEarlier);
  // NOHELP is left out here, so F1 may open the viewer.
  gui::InitGui(m.gui(), ".", gui::kLightGray, gui::kBlue, "NOEXPLODE,SUPER-REZ");
  EXPECT_FALSE(m.gui().state.options.super_rez);
  EXPECT_NE(m.Bytes(1, 5, 3), "ZZZ");  // "/S:" is not read by this release
  m.gui().help_file = "APP.HLP";
  m.front_end().Keys({keys::F(1), keys::F(1)});
  try {
    m.Run([&] { gui::WReadKey(m.gui()); });
    ADD_FAILURE() << "the key reader returned";
  } catch (const pc::ScriptExhausted&) {
  }
  int help_windows = 0;  // the second F1 inside the viewer does not open another one
  for (int slot = 1; slot <= gui::kWinSlots; ++slot) {
    if (!m.gui().windows.is_free(slot) && m.gui().windows.at(slot).name == "[5]Help!|<ESC>=Exit") {
      ++help_windows;
    }
  }
  EXPECT_EQ(help_windows, 1);
  EXPECT_TRUE(m.Screen().find("First help page") != std::string::npos);
}

}  // namespace
