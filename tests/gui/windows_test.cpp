// Windows: making, entering, leaving, killing and moving them, the fatal errors, the heap.
#include <gtest/gtest.h>

#include <vector>

#include "gui/input/input.h"
#include "platform/keys.h"
#include "tests/gui/gui_test_machine.h"

namespace gui_test {
namespace {

using namespace gui;

TEST(GuiWindows, NegativeCoordinatesCoverTheLastColumnsAndRows) {
  Machine m;
  Start(m);
  MakeWin(m.gui(), -10, -5, -1, -1, kWhite, kBlue, kYellow, kBlue, "[0]Corner");
  const WinRecord& w = m.gui().windows.at(FindWin(m.gui(), "[0]Corner"));
  EXPECT_EQ(w.x1, 71);
  EXPECT_EQ(w.y1, 21);
  EXPECT_EQ(w.x2, 80);
  EXPECT_EQ(w.y2, 25);
  EXPECT_EQ(m.Char(71, 21), 0xC9);  // border set 2 corners
  EXPECT_EQ(m.Char(80, 25), 0xBC);
  EXPECT_EQ(m.Char(70, 21), '.');  // the desktop left of it
  EXPECT_EQ(m.Char(71, 20), '.');
}

// The opening animation takes 3 ms for each column of half the width and ends on the same
// screen as a window made without it, on the screen or partly off it.
TEST(GuiWindows, OpeningAnimationTimeAndResult) {
  struct Case {
    int x1, y1, x2, y2;
    uint64_t ms;
  };
  const Case cases[] = {
      {10, 5, 30, 9, 30},     // half = 10
      {10, 5, 11, 9, 0},      // half = 0: nothing to play
      {-10, -5, -1, -1, 12},  // columns 71..80: half = 4
      {70, 20, 95, 32, 36},   // partly off the screen
  };
  for (const Case& c : cases) {
    Machine plain;
    Start(plain, "NOEXPLODE");
    MakeWin(plain.gui(), c.x1, c.y1, c.x2, c.y2, kBlack, kCyan, kWhite, kBlue, "[2]Box");
    Machine m;
    Start(m, "");
    const uint64_t start = m.clock().NowMs();
    MakeWin(m.gui(), c.x1, c.y1, c.x2, c.y2, kBlack, kCyan, kWhite, kBlue, "[2]Box");
    EXPECT_EQ(m.clock().NowMs() - start, c.ms) << c.x1;
    EXPECT_EQ(m.DiffFrom(plain.Cells()), "") << c.x1;
  }
}

TEST(GuiWindows, NewWindowIsCurrentAndTheOldFrameIsDimmed) {
  Machine m;
  Start(m);
  Gui& g = m.gui();
  MakeWin(g, 5, 3, 30, 10, kBlack, kCyan, kYellow, kBlue, "[0]First");
  EXPECT_EQ(m.Attr(5, 3), 0x1F);  // active frame: white on the border background
  MakeWin(g, 40, 3, 60, 10, kBlack, kCyan, kYellow, kBlue, "[0]Second");
  EXPECT_EQ(g.state.current_name, "[0]Second");
  EXPECT_EQ(m.Attr(5, 3), 0x10);  // the left window's frame is black now
  EXPECT_EQ(m.Attr(30, 10), 0x10);
  EXPECT_EQ(m.Attr(40, 3), 0x1F);
  EXPECT_EQ(m.Attr(6, 4), 0x30);  // interiors keep their colours
  ExitWin(g);
  WOptions(g, "NOACTIVE");
  EnterWin(g, "[0]First");
  EXPECT_EQ(m.Attr(5, 3), 0x1E);  // NOACTIVE: the frame in its own colours
}

TEST(GuiWindows, LeavingAndEnteringKeepsCursorAndColours) {
  Machine m;
  Start(m);
  Gui& g = m.gui();
  MakeWin(g, 5, 3, 30, 10, kBlack, kCyan, kWhite, kBlue, "[0]A");
  SetColors(g, kYellow, kRed);
  GotoXY(g, 6, 4);
  ExitWin(g);
  ExitWin(g);  // harmless without a current window
  EXPECT_EQ(g.state.current_slot, -1);
  WriteText(g, "Z");  // output goes to the screen now
  EXPECT_EQ(m.Char(1, 1), 'Z');
  EnterWin(g, "[0]A");
  EXPECT_EQ(WhereX(g), 6);
  EXPECT_EQ(WhereY(g), 4);
  EXPECT_EQ(g.state.fore, kYellow);
  EXPECT_EQ(g.state.text_attr, 0x4E);
  WriteText(g, "q");
  EXPECT_EQ(m.Char(11, 7), 'q');
  EXPECT_EQ(m.Attr(11, 7), 0x4E);
}

TEST(GuiWindows, KillingABackgroundWindowKeepsTheCurrentOne) {
  Machine m;
  Start(m);
  Gui& g = m.gui();
  const std::string desk = m.Cells();
  MakeWin(g, 5, 3, 20, 8, kBlack, kCyan, kWhite, kBlue, "[0]Back");
  MakeWin(g, 40, 3, 70, 12, kYellow, kRed, kWhite, kBlue, "[0]Front");
  GotoXY(g, 4, 3);
  SetFore(g, kLightGreen);
  KillWin(g, "[0]Back");
  EXPECT_EQ(g.state.current_name, "[0]Front");
  EXPECT_EQ(WhereX(g), 4);
  EXPECT_EQ(WhereY(g), 3);
  EXPECT_EQ(g.state.fore, kLightGreen);
  EXPECT_EQ(g.state.text_attr, 0x4A);
  EXPECT_EQ(g.windows.at(FindWin(g, "[0]Front")).fore, kLightGreen);  // its record too
  EXPECT_EQ(g.windows.at(FindWin(g, "[0]Front")).back, kRed);
  WriteText(g, "x");
  EXPECT_EQ(m.Char(44, 6), 'x');  // output still goes into the front window
  KillWin(g, "[0]Front");
  EXPECT_EQ(m.DiffFrom(desk), "");
  EXPECT_EQ(g.state.current_slot, -1);
}

TEST(GuiWindows, KillOrderDecidesWhetherTheScreenComesBack) {
  for (const bool reverse : {false, true}) {
    Machine m;
    Start(m);
    Gui& g = m.gui();
    const std::string before = m.Cells();
    MakeWin(g, 10, 5, 40, 15, kBlack, kCyan, kWhite, kBlue, "[0]A");
    MakeWin(g, 20, 10, 50, 20, kWhite, kRed, kWhite, kBlue, "[0]B");
    KillWin(g, reverse ? "[0]B" : "[0]A");
    KillWin(g, reverse ? "[0]A" : "[0]B");
    if (reverse) {
      EXPECT_EQ(m.DiffFrom(before), "");
    } else {
      EXPECT_NE(m.DiffFrom(before), "");
      EXPECT_EQ(m.Attr(25, 12), 0x30);  // a stale interior cell of A, saved under B
      EXPECT_EQ(m.Char(45, 12), '.');   // outside A the desktop is back
    }
  }
}

TEST(GuiWindows, MoveWinClampsToTheScreen) {
  struct Case {
    int x, y, want_x1, want_y1;
  };
  // A window 10 columns wide (x2 - x1 = 9) and 5 rows high.
  const Case cases[] = {
      {100, 3, 71, 3},    // right frame column on the last screen column
      {3, 100, 3, 20},    // bottom frame row on the second-to-last screen row
      {-1, -1, 71, 20},   // the last column and the second-to-last row
      {30, 8, 30, 8},     // inside: where asked
      {0, 0, 1, 1},       // nor past the left or top edge, where cells would be lost
      {-100, -50, 1, 1},  // (-19, -29 after the conversion)
  };
  for (const Case& c : cases) {
    Machine m;
    Start(m);
    Gui& g = m.gui();
    MakeWin(g, 5, 5, 14, 9, kBlack, kCyan, kWhite, kBlue, "[0]Box");
    WriteText(g, "hi");
    MoveWin(g, "[0]Box", c.x, c.y);
    const WinRecord& w = g.windows.at(FindWin(g, "[0]Box"));
    EXPECT_EQ(w.x1, c.want_x1) << c.x << "," << c.y;
    EXPECT_EQ(w.y1, c.want_y1) << c.x << "," << c.y;
    EXPECT_EQ(w.x2 - w.x1, 9);
    EXPECT_EQ(m.Bytes(w.x1 + 1, w.y1 + 1, 2), "hi");  // the picture moved with it
    if (w.x1 > 14 || w.y1 > 9) {
      EXPECT_EQ(m.Char(5, 5), '.');  // the old place shows the desktop again
    }
    WriteText(g, "!");
    EXPECT_EQ(m.Char(w.x1 + 3, w.y1 + 1), '!');  // output follows the window
    const int x1 = w.x1, y1 = w.y1;              // the record goes with the window
    KillWin(g, "[0]Box");
    EXPECT_EQ(m.Char(x1, y1), '.');
  }
}

TEST(GuiWindows, FatalErrorsEndWithTheirMessageAndCodeOne) {
  struct Case {
    const char* what;
    std::function<void(Gui&)> act;
    std::string message;
  };
  const Case cases[] = {
      {"enter while current", [](Gui& g) { EnterWin(g, "[0]Open"); },
       "Tried to enter window without exiting old one!"},
      {"enter missing",
       [](Gui& g) {
         ExitWin(g);
         EnterWin(g, "nope");
       },
       "Tried to ENTER Non-Existant Window \"nope\""},
      {"kill missing", [](Gui& g) { KillWin(g, "nope"); },
       "Tried to kill a non-existant window \"nope\""},
      {"move missing", [](Gui& g) { MoveWin(g, "nope", 1, 1); },
       "MoveWin:  Tried to Move Non-Existant Window \"nope\""},
  };
  for (const Case& c : cases) {
    Machine m;
    Start(m);
    const auto outcome = m.Run([&] {
      MakeWin(m.gui(), 5, 5, 30, 10, kBlack, kCyan, kWhite, kBlue, "[0]Open");
      c.act(m.gui());
    });
    EXPECT_EQ(outcome.exit_code, 1) << c.what;
    EXPECT_NE(m.Screen().find(c.message), std::string::npos) << c.what << "\n" << m.Screen();
  }
}

// A resource-file error shows its alert, waits for a key, closes the library and ends with
// exit code 2; before the library is started the message is written plainly.
TEST(GuiWindows, FileTextErrorEndsWithCodeTwo) {
  for (const bool answered : {false, true}) {
    Machine m;
    Start(m);
    MakeWin(m.gui(), 5, 5, 30, 10, kBlack, kCyan, kWhite, kBlue, "[0]Open");
    const auto error = [&] { return m.Run([&] { FileTextError(m.gui(), "bad line 7"); }); };
    if (!answered) {
      // Without a key the program waits in the alert.
      EXPECT_THROW(error(), pc::ScriptExhausted);
      for (const char* line : {"FileText Error:", "bad line 7", "Program Killed.", "UT-OH"}) {
        EXPECT_NE(m.Screen().find(line), std::string::npos) << line << "\n" << m.Screen();
      }
      continue;
    }
    m.front_end().Key(0x1C0D);  // Enter answers it
    EXPECT_EQ(error().exit_code, 2);
    EXPECT_TRUE(m.gui().windows.is_free(1));  // closed: every window killed
  }
  Machine early;
  const auto plain = early.Run([&] { FileTextError(early.gui(), "no file"); });
  EXPECT_EQ(plain.exit_code, 2);
  EXPECT_NE(early.Screen().find("FileText Error: no file"), std::string::npos) << early.Screen();
}

TEST(GuiWindows, KillOfAMissingWindowListsTheUsedNames) {
  Machine m;
  Start(m);
  const auto outcome = m.Run([&] {
    MakeWin(m.gui(), 5, 5, 30, 10, kBlack, kCyan, kWhite, kBlue, "[0]One");
    MakeWin(m.gui(), 40, 5, 60, 10, kBlack, kCyan, kWhite, kBlue, "[0]Two");
    KillWin(m.gui(), "Three");
  });
  EXPECT_EQ(outcome.exit_code, 1);
  EXPECT_NE(m.Screen().find("[0]One--[0]Two--"), std::string::npos) << m.Screen();
}

TEST(GuiWindows, The2001stWindowEndsTheProgramAfterListingTheNames) {
  MachineSetup setup;
  setup.heap_bytes = 4'000'000;
  Machine m(setup);
  Start(m);
  int made = 0;
  const auto outcome = m.Run([&] {
    for (int i = 1; i <= kWinSlots + 1; ++i) {
      std::string name = "W";
      name += std::to_string(i);
      MakeWin(m.gui(), 1, 2, 2, 3, kBlack, kCyan, kWhite, kBlue, name);
      ++made;
    }
  });
  EXPECT_EQ(outcome.exit_code, 1);
  EXPECT_EQ(made, kWinSlots);
  const std::string screen = m.Screen();
  EXPECT_NE(screen.find("MakeWin: Cannot Create Any More Windows"), std::string::npos);
  EXPECT_NE(screen.find("W2000"), std::string::npos);  // the last names scrolled past last
}

TEST(GuiWindows, RecordsAndRegionsAreChargedToTheHeap) {
  Machine m;
  Start(m);
  Gui& g = m.gui();
  const size_t free_before = m.pc().heap().MemAvail();
  MakeWin(g, 1, 1, 80, 25, kBlack, kCyan, kWhite, kBlue, "[0]Full");
  EXPECT_GE(free_before - m.pc().heap().MemAvail(), kWinRecordBytes + 80 * 25 * 2);
  PushWinState(g);
  EXPECT_GE(free_before - m.pc().heap().MemAvail(), kWinRecordBytes + 4000 + kStateBlockBytes);
  PopWinState(g);
  KillWin(g, "[0]Full");
  EXPECT_EQ(m.pc().heap().MemAvail(), free_before);
}

TEST(GuiWindows, ASaveTheHeapCannotHoldEndsWithOutOfMemory) {
  MachineSetup setup;
  setup.heap_bytes = 6000;  // a record fits, the whole screen's rectangle does not
  Machine m(setup);
  Start(m);
  const auto outcome =
      m.Run([&] { MakeWin(m.gui(), 1, 1, 80, 25, kBlack, kCyan, kWhite, kBlue, "[0]Full"); });
  EXPECT_EQ(outcome.exit_code, 1);
  EXPECT_NE(m.Screen().find("WSaveRegion : Out of memory."), std::string::npos) << m.Screen();
}

TEST(GuiWindows, WindowsOffTheScreenOrInvertedLeaveItIntact) {
  struct Case {
    int x1, y1, x2, y2;
    bool touches_screen;
  };
  const Case cases[] = {
      {100, 30, 120, 40, false},  // wholly off the screen
      {50, 5, 40, 10, false},     // x2 < x1
      {30, 12, 40, 6, false},     // y2 < y1
      {70, 20, 95, 32, true},     // partly off, shadow beyond the last row and column
      {-100, -60, -70, -22, true}, {79, 24, 80, 25, true},
  };
  for (const Case& c : cases) {
    Machine m;
    Start(m, "NOEXPLODE,SHADOW");
    Gui& g = m.gui();
    const std::string before = m.Cells();
    MakeWin(g, c.x1, c.y1, c.x2, c.y2, kBlack, kCyan, kWhite, kBlue, "[2]Off");
    WriteLine(g, "some text that is longer than the window is wide");
    CenterText(g, "centred");
    HLine(g, 1, 1);
    WinFootLine(g, "foot|line", kWhite, kRed);
    SetMark(g, 1, 1, 2);
    DrawMarks(g);
    if (!c.touches_screen) {
      EXPECT_EQ(m.DiffFrom(before), "") << c.x1 << "," << c.y1;
    }
    MoveWin(g, "[2]Off", c.x1 + 3, c.y1 + 2);
    KillWin(g, "[2]Off");
    EXPECT_EQ(m.DiffFrom(before), "") << c.x1 << "," << c.y1;
  }
}

TEST(GuiWindows, StatePushAndPopBracketOptionsAndTheCurrentWindow) {
  Machine m;
  Start(m);
  Gui& g = m.gui();
  MakeWin(g, 5, 5, 40, 15, kBlack, kCyan, kWhite, kBlue, "[0]Main");
  GotoXY(g, 7, 4);
  PushWinState(g);
  WOptions(g, "SHADOW,BORDER=5,NOACTIVE");
  MakeWin(g, 20, 8, 60, 20, kWhite, kRed, kWhite, kBlue, "[0]Popup");
  KillWin(g, "[0]Popup");
  PopWinState(g);
  EXPECT_EQ(g.state.current_name, "[0]Main");
  EXPECT_FALSE(g.state.options.shadow);
  EXPECT_EQ(g.state.options.border, 2);
  EXPECT_EQ(WhereX(g), 7);
  EXPECT_EQ(WhereY(g), 4);
  EXPECT_EQ(m.Attr(5, 5), 0x1F);  // entered again: its frame is white
  // A pop without a push changes nothing.
  const GuiOptions options = g.state.options;
  PopWinState(g);
  EXPECT_EQ(g.state.current_name, "[0]Main");
  EXPECT_EQ(g.state.options.border, options.border);
}

TEST(GuiWindows, PopLeavesTheWindowCurrentAtThePopAndEntersThePushedOne) {
  Machine m;
  Start(m, "NOEXPLODE,SHADOW");
  Gui& g = m.gui();
  MakeWin(g, 5, 3, 30, 10, kBlack, kCyan, kWhite, kBlue, "[0]A");
  GotoXY(g, 2, 2);
  PushWinState(g);
  MakeWin(g, 40, 3, 70, 10, kBlack, kCyan, kWhite, kBlue, "[0]B");
  EXPECT_EQ(m.Attr(71, 5), 0x08);  // B's shadow
  PopWinState(g);
  EXPECT_EQ(g.state.current_name, "[0]A");
  EXPECT_EQ(m.Attr(5, 3), 0x1F);   // A entered again
  EXPECT_EQ(m.Attr(40, 3), 0x10);  // B left: dimmed, its shadow gone
  EXPECT_EQ(m.Attr(71, 5), 0x17);
  EXPECT_EQ(WhereX(g), 2);
  EXPECT_EQ(WhereY(g), 2);
}

TEST(GuiWindows, PopAfterThePushedWindowWasKilledLeavesNoneCurrent) {
  for (const bool slot_reused : {false, true}) {
    Machine m;
    Start(m);
    Gui& g = m.gui();
    MakeWin(g, 5, 3, 30, 10, kBlack, kCyan, kWhite, kBlue, "[0]A");
    PushWinState(g);
    KillWin(g, "[0]A");
    if (slot_reused) MakeWin(g, 40, 3, 70, 10, kBlack, kCyan, kWhite, kBlue, "[0]C");
    if (slot_reused) ExitWin(g);
    PopWinState(g);
    EXPECT_EQ(g.state.current_slot, -1) << slot_reused;
    WriteText(g, "ok");  // output goes to the screen, not into a dead window
  }
}

TEST(GuiWindows, MemoryLineFollowsTheHeap) {
  Machine m;
  Start(m);
  Gui& g = m.gui();
  g.memory_line = true;
  MakeWin(g, 5, 5, 30, 10, kBlack, kCyan, kWhite, kBlue, "[0]M");
  const std::string shown = " MEM: " + std::to_string(m.pc().heap().MemAvail());
  EXPECT_EQ(m.Bytes(1, 1, static_cast<int>(shown.size())), shown);
}

TEST(GuiWindows, AWindowNamedLikeTheFreeRecordIsAnOrdinaryWindow) {
  Machine m;
  Start(m);
  Gui& g = m.gui();
  const std::string before = m.Cells();
  MakeWin(g, 5, 5, 20, 10, kBlack, kCyan, kWhite, kBlue, "0000");
  MakeWin(g, 8, 7, 30, 12, kBlack, kCyan, kWhite, kBlue, "[0]Next");
  EXPECT_EQ(FindWin(g, "0000"), 1);
  EXPECT_EQ(FindWin(g, "[0]Next"), 2);
  KillWin(g, "[0]Next");
  KillWin(g, "0000");
  EXPECT_EQ(m.DiffFrom(before), "");
  EXPECT_EQ(FindWin(g, "0000"), -1);  // free slots are never found
}

TEST(GuiWindows, CloseGuiKillsEveryWindowAndClearsTheBottomRows) {
  Machine m;
  Start(m);
  Gui& g = m.gui();
  MakeWin(g, 5, 5, 20, 10, kBlack, kCyan, kWhite, kBlue, "[0]One");
  MakeWin(g, 8, 7, 30, 12, kBlack, kCyan, kWhite, kBlue, "[0]Two");
  CloseGui(g);
  for (int slot = 1; slot <= 3; ++slot) EXPECT_TRUE(g.windows.is_free(slot));
  EXPECT_EQ(m.Char(5, 5), '.');
  EXPECT_EQ(m.Bytes(1, 25, 3), "   ");
  EXPECT_EQ(m.Bytes(1, 22, 3), "   ");
  EXPECT_EQ(m.Char(1, 21), '.');
  EXPECT_FALSE(m.pc().video().CursorHidden());
}

}  // namespace
}  // namespace gui_test

namespace gui_test {
namespace {

using namespace gui;

TEST(GuiDragging, KeysMoveTheWindowUntilEnter) {
  struct Case {
    std::vector<uint16_t> keys;
    int x1, y1;
  };
  const Case cases[] = {
      {{pc::keys::kRight, pc::keys::kRight, pc::keys::kDown, pc::keys::kEnter}, 12, 6},
      {{pc::keys::kRight, pc::keys::kDown, pc::keys::kEsc, pc::keys::kEnter}, 10, 5},
      {{pc::keys::kHome, pc::keys::kEnter}, 2, 5},
      {{pc::keys::kEnd, pc::keys::kEnter}, 60, 5},  // columns - w - 1
      {{pc::keys::kPgUp, pc::keys::kEnter}, 10, 3},
      {{pc::keys::kPgDn, pc::keys::kEnter}, 10, 19},  // rows - h - 2
  };
  for (const Case& c : cases) {
    Machine m;
    Start(m);
    Gui& g = m.gui();
    const std::string before = m.Cells();
    MakeWin(g, 10, 5, 29, 9, kBlack, kCyan, kWhite, kBlue, "[0]Drag");
    WriteText(g, "abc");
    for (const uint16_t k : c.keys) m.front_end().Key(k);
    DragWin(g, "[0]Drag");
    const WinRecord& w = g.windows.at(FindWin(g, "[0]Drag"));
    EXPECT_EQ(w.x1, c.x1) << c.keys.size();
    EXPECT_EQ(w.y1, c.y1) << c.keys.size();
    EXPECT_EQ(g.state.current_name, "[0]Drag");
    EXPECT_EQ(m.Bytes(w.x1 + 1, w.y1 + 1, 3), "abc");
    KillWin(g, "[0]Drag");
    EXPECT_EQ(m.DiffFrom(before), "");
  }
}

TEST(GuiDragging, TheWindowFollowsTheMouseWhileTheButtonIsDown) {
  Machine m;
  Start(m, "NOEXPLODE,MOUSE");
  Gui& g = m.gui();
  MakeWin(g, 10, 5, 29, 9, kBlack, kCyan, kWhite, kBlue, "[0]Drag");
  m.front_end().Mouse(11, 5, 1);  // press on column 12, row 6: two columns, one row in
  m.front_end().Mouse(29, 9, 1);  // drag to column 30, row 10
  m.front_end().Mouse(29, 9, 0);
  DragWin(g, "[0]Drag");
  const WinRecord& w = g.windows.at(FindWin(g, "[0]Drag"));
  EXPECT_EQ(w.x1, 28);
  EXPECT_EQ(w.y1, 9);
}

}  // namespace
}  // namespace gui_test

namespace gui_test {
namespace {

TEST(GuiWindows, AHeapTooSmallForARecordEndsWithTheHeapError) {
  MachineSetup setup;
  setup.heap_bytes = 2600;  // the free record and the first state block, little more
  Machine m(setup);
  Start(m);
  const auto outcome = m.Run([&] {
    gui::MakeWin(m.gui(), 5, 5, 9, 7, gui::kBlack, gui::kCyan, gui::kWhite, gui::kBlue, "[0]W");
  });
  EXPECT_EQ(outcome.exit_code, 203);
  EXPECT_NE(m.Screen().find("Runtime error 203: heap overflow"), std::string::npos);
}

}  // namespace
}  // namespace gui_test

namespace gui_test {
namespace {

TEST(GuiDragging, AWindowKilledDuringTheDragEndsIt) {
  Machine m;
  Start(m);
  gui::Gui& g = m.gui();
  const std::string before = m.Cells();
  gui::MakeWin(g, 10, 5, 29, 9, gui::kBlack, gui::kCyan, gui::kWhite, gui::kBlue, "[0]Drag");
  gui::SetHotKey(
      g, 5, [&g] { gui::KillWin(g, "[0]Drag"); }, "Kill");
  m.front_end().Keys({pc::keys::F(5), pc::keys::kRight});
  gui::DragWin(g, "[0]Drag");
  EXPECT_EQ(gui::FindWin(g, "[0]Drag"), -1);
  EXPECT_EQ(m.DiffFrom(before), "");
}

}  // namespace
}  // namespace gui_test
