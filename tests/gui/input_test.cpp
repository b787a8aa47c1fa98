// Key reading, mouse clicks as keys, function keys, timed tasks, key recording and playback.
#include "gui/input/input.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>

#include "gui/dialogs/dialogs.h"
#include "gui/input/task_table.h"
#include "gui/menus/menus.h"
#include "platform/keys.h"
#include "tests/gui/gui_test_machine.h"

namespace gui_test {
namespace {

using namespace gui;
namespace keys = pc::keys;

TEST(TaskTable, TwoIntervalZeroTasksAlternate) {
  TaskTable t;
  std::string order;
  uint16_t id = 0;
  int16_t status = 0;
  t.Add([&] { order += 'a'; }, 0, 0, "a", 100, id, status);
  t.Add([&] { order += 'b'; }, 0, 0, "b", 100, id, status);
  for (uint32_t now = 101; now <= 104; ++now) t.Run(0, now);
  EXPECT_EQ(order, "baba");
}

TEST(TaskTable, IntervalPriorityAndMidnight) {
  TaskTable t;
  int runs = 0;
  uint16_t id = 0;
  int16_t status = 0;
  t.Add([&] { ++runs; }, 100, 1, "clock", TaskTable::kHundredthsPerDay - 50, id, status);
  t.Run(0, TaskTable::kHundredthsPerDay - 1);  // 49 hundredths: not due
  EXPECT_EQ(runs, 0);
  t.Run(2, 60);  // due, but its priority is below the minimum
  EXPECT_EQ(runs, 0);
  t.Run(0, 60);  // 110 hundredths across midnight
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(t.slot(1).last_run, 60u);
}

// Runs that find nothing due are followed by many more at nearly the same time: whatever comes
// due meanwhile still runs, at the first hundredth past its interval.
TEST(TaskTable, WhatComesDueAfterRunsThatFoundNothingRuns) {
  TaskTable t;
  std::string order;
  uint16_t id = 0;
  int16_t status = 0;
  t.Add([&] { order += 'a'; }, 100, 2, "a", 1000, id, status);
  t.Add([&] { order += 'b'; }, 55, 0, "b", 1000, id, status);
  t.Run(1, 1040);
  t.Run(0, 1040);
  t.Run(1, 1056);  // b is due, but its priority is below this minimum
  EXPECT_EQ(order, "");
  t.Run(0, 1056);
  EXPECT_EQ(order, "b");
  t.Run(0, 1100);  // a: 100 hundredths are not more than its interval
  EXPECT_EQ(order, "b");
  t.Run(0, 1101);
  EXPECT_EQ(order, "ba");
  t.Add([&] { order += 'c'; }, 0, 0, "c", 1101, id, status);
  t.Run(0, 1102);
  t.Run(0, 1103);
  EXPECT_EQ(order, "bacc");
  // The clock set back: every task's time runs across midnight, so all are due.
  for (int n = 0; n < 3; ++n) t.Run(0, 500);
  EXPECT_EQ(order, "baccabc");
}

TEST(TaskTable, SeventeenthTaskIsRefusedAndLeavesIdAlone) {
  TaskTable t;
  uint16_t id = 0;
  int16_t status = 0;
  for (int i = 1; i <= 16; ++i) {
    t.Add([] {}, 0, 0, "t", 0, id, status);
    EXPECT_EQ(id, i);
  }
  EXPECT_EQ(status, 0);
  id = 77;
  t.Add([] {}, 0, 0, "t", 0, id, status);
  EXPECT_EQ(status, -1);
  EXPECT_EQ(id, 77);
  EXPECT_EQ(t.count(), 16);
}

TEST(KeyReader, TaskWaitingForAKeyIsNotReenteredButOthersRun) {
  Machine m;
  Start(m);
  Gui& g = m.gui();
  int outer = 0, inner_during_wait = 0;
  bool waiting = false;
  uint8_t read_inside = 0;
  int id = 0, status = 0;
  AddTask(
      g,
      [&] {
        ++outer;
        waiting = true;
        m.clock().Advance(50);
        read_inside = GetKey(g);
        waiting = false;
      },
      0, 0, "waits", id, status);
  AddTask(
      g, [&] { inner_during_wait += waiting ? 1 : 0; }, 0, 0, "ticks", id, status);
  m.clock().Advance(100);
  m.front_end().Keys({keys::kEnter});
  m.front_end().Text("x");
  const uint8_t key = GetKey(g);
  EXPECT_EQ(outer, 1);
  EXPECT_GE(inner_during_wait, 1);
  EXPECT_EQ(key, 13);
  EXPECT_EQ(read_inside, 'x');
}

// The CLOCK start option adds the clock as a timed task: it redraws the time while the
// program waits for a key.
TEST(KeyReader, ClockTaskRunsInTheKeyWait) {
  Machine m;
  InitGui(m.gui(), ".", kLightGray, kBlue, "NOEXPLODE,CLOCK");
  Gui& g = m.gui();
  ASSERT_EQ(g.tasks.count(), 1);
  EXPECT_EQ(g.tasks.slot(1).name, "Zodezi Clock 1.0");
  EXPECT_EQ(g.tasks.slot(1).interval, 100);
  m.clock().Advance(3000);
  m.front_end().Text("k");
  EXPECT_EQ(GetKey(g), 'k');
  EXPECT_EQ(m.Bytes(69, 1, 11), "12:05:03 PM");
}

// The character FEh switches the memory line on for the rest of the run and is still
// answered as a key.
TEST(KeyReader, MemoryLineKey) {
  Machine m;
  Start(m);
  Gui& g = m.gui();
  g.state.key_queue = std::string_view("\xFE", 1);
  EXPECT_EQ(RawKey(g), 0xFE);
  EXPECT_TRUE(g.memory_line);
  EXPECT_EQ(m.Bytes(1, 1, 6), " MEM: ");
}

TEST(KeyReader, ExtendedKeysAndFunctionKeys) {
  Machine m;
  Start(m);
  Gui& g = m.gui();
  int f3 = 0;
  SetHotKey(
      g, 4, [&] { ++f3; }, "Four");
  EXPECT_EQ(g.state.function_keys[3].label.str(), "Four                ");
  SetHotKey(g, 4, nullptr, "");
  SetHotKey(
      g, 3, [&] { ++f3; }, "");  // no label: not offered by the hot menu
  // F3 runs its procedure and is consumed; F10 with nothing bound and no resident list
  // comes back as 0 then 68; the down arrow as 0 then 80, through both readers.
  m.front_end().Keys({keys::F(3), keys::F(10), keys::kDown, keys::kDown});
  EXPECT_EQ(GetKey(g), 0);
  EXPECT_EQ(f3, 1);
  EXPECT_EQ(GetKey(g), 68);
  EXPECT_EQ(WReadKey(g), 0);
  EXPECT_EQ(WReadKey(g), 80);
  EXPECT_EQ(RawKey(g), 0);
  EXPECT_EQ(RawKey(g), 80);
  SetHotKey(
      g, 11, [&] { ++f3; }, "ignored");
  SetHotKey(g, 3, nullptr, "");
  m.front_end().Keys({keys::F(3)});
  EXPECT_EQ(GetKey(g), 0);
  EXPECT_EQ(GetKey(g), 61);
}

TEST(KeyReader, MouseClicksAsKeys) {
  Machine m;
  Start(m, "NOEXPLODE,MOUSE");
  Gui& g = m.gui();
  StatusLine(g, "F1=Help", kBlack, kCyan);  // " F1=Help": the F in column 2
  m.front_end().Mouse(40, 12, 0, 1);        // buttons up when the reader starts
  m.front_end().Click(1, 24);               // column 2, row 25 (0-based cells)
  EXPECT_EQ(GetKey(g), 'F');
  m.front_end().Click(30, 10);
  EXPECT_EQ(GetKey(g), 13);
  m.front_end().Click(30, 10, 2);
  EXPECT_EQ(GetKey(g), 27);
}

TEST(KeyReader, HeldClickOnTheTopLeftCellIsF10) {
  Machine m;
  Start(m, "NOEXPLODE,MOUSE");
  Gui& g = m.gui();
  m.front_end().Mouse(0, 0, 1, 2);
  m.front_end().Mouse(0, 0, 0, 2);
  bool pressed = false;
  for (int i = 0; i < 5 && !pressed; ++i) pressed = WKeyPressed(g);
  EXPECT_TRUE(pressed);
  EXPECT_EQ(RawKey(g), 0);
  EXPECT_EQ(RawKey(g), 'D');
  // Held on through many polls, one press gives one F10; the next press gives another.
  m.front_end().Mouse(0, 0, 1, 20);
  m.front_end().Mouse(0, 0, 0, 2);
  m.front_end().Mouse(0, 0, 1, 2);
  m.front_end().Mouse(5, 5, 0, 2);
  std::string keys;
  for (int i = 0; i < 40; ++i) {
    if (WKeyPressed(g)) keys += static_cast<char>(RawKey(g));
  }
  EXPECT_EQ(keys, std::string("\0D\0D", 4));
}

TEST(KeyReader, HotMenuListsBoundKeysAndResidentPrograms) {
  Machine m;
  Start(m);
  Gui& g = m.gui();
  int f5 = 0, resident_calls = 0;
  SetHotKey(
      g, 5, [&] { ++f5; }, "Five");
  pc::ResidentEntry hidden{"Hidden", [&] { ++resident_calls; }, nullptr, 0xBB};
  pc::ResidentEntry shown{"Popper", [&] { ++resident_calls; }, &hidden, 0};
  m.pc().keyboard().resident_list = &shown;
  std::string screen;
  SetHotKey(
      g, 2, [&] { screen = m.Screen(); }, "");  // no label: not in the hot menu
  // F10: the hot menu; F2 takes a picture of it; "2" chooses the resident program.
  m.front_end().Keys({keys::F(10), keys::F(2)});
  m.front_end().Text("2");
  m.front_end().Keys({keys::kEnter});
  m.front_end().Text("q");
  EXPECT_EQ(GetKey(g), 0);  // the F10 itself, after the hot menu
  EXPECT_NE(screen.find("Five"), std::string::npos);
  EXPECT_NE(screen.find("Popper"), std::string::npos);
  EXPECT_EQ(screen.find("Hidden"), std::string::npos);
  EXPECT_EQ(resident_calls, 1);
  EXPECT_EQ(shown.status, 0x00EE);
  EXPECT_EQ(GetKey(g), 68);
  EXPECT_EQ(GetKey(g), 'q');
  EXPECT_EQ(f5, 0);
}

TEST(KeyReader, ResidentListThroughTheSecondQueryForm) {
  Machine m;
  Start(m);
  Gui& g = m.gui();
  int calls = 0;
  pc::ResidentEntry only{"Second form", [&] { ++calls; }, nullptr, 0};
  m.pc().keyboard().resident_list = &only;
  m.pc().keyboard().resident_via_e0e0 = true;
  m.pc().keyboard().bios_data_f0 = 0x12345678;
  m.front_end().Keys({keys::F(10), keys::kEnter});
  m.front_end().Text("q");
  EXPECT_EQ(GetKey(g), 0);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(m.pc().keyboard().bios_data_f0, 0x12345678u);  // put back
  EXPECT_EQ(GetKey(g), 68);
}

TEST(KeyReader, ClickOnTheFrameDragsTheWindowWhenMoveable) {
  Machine m;
  Start(m, "NOEXPLODE,MOUSE,MOVEABLE");
  Gui& g = m.gui();
  MakeWin(g, 10, 5, 30, 10, kBlack, kCyan, kBlack, kCyan, "[0]Drag");
  m.front_end().Mouse(40, 20, 0, 1);
  m.front_end().Mouse(14, 4, 1, 10);  // the top frame row (column 15, row 5), held
  m.front_end().Mouse(24, 9, 1, 3);   // ten columns right, five rows down
  m.front_end().Mouse(24, 9, 0, 3);
  m.front_end().Text("x");
  EXPECT_EQ(GetKey(g), 'x');
  const WinRecord& w = g.windows.at(FindWin(g, "[0]Drag"));
  EXPECT_EQ(w.x1, 20);
  EXPECT_EQ(w.y1, 10);
}

// The event reader: a held button is answered again at most every 10 ms and once more when let
// go; a bound function key runs and is not answered; an extended key comes whole.
TEST(EventReader, HeldButtonsRepeatThenLetGoAndKeysComeWhole) {
  Machine m;
  Start(m, "NOEXPLODE,MOUSE");
  Gui& g = m.gui();
  int f5 = 0;
  SetHotKey(
      g, 5, [&] { ++f5; }, "");
  m.front_end().Mouse(40, 20, 0, 1);
  m.front_end().Mouse(10, 10, 1, 200);  // held on column 11, row 11
  m.front_end().Mouse(10, 10, 0, 2);
  m.front_end().Keys({keys::F(5), keys::kDown});
  std::vector<InputEvent> held;
  std::vector<uint64_t> held_ms;
  int let_go = 0;
  InputEvent e;
  for (e = NextEvent(g); !e.is_key(); e = NextEvent(g)) {
    if (e.buttons == 0) {
      ++let_go;
      continue;
    }
    EXPECT_EQ(let_go, 0) << "held after the release";
    held.push_back(e);
    held_ms.push_back(m.clock().NowMs());
  }
  ASSERT_GE(held.size(), 2u);
  for (size_t i = 0; i < held.size(); ++i) {
    EXPECT_TRUE(held[i].left() && held[i].column == 11 && held[i].row == 11) << i;
    if (i > 0) {
      EXPECT_GE(held_ms[i] - held_ms[i - 1], 10u) << i;
    }
  }
  EXPECT_EQ(let_go, 1);
  EXPECT_EQ(f5, 1);
  EXPECT_TRUE(e.extended());
  EXPECT_EQ(e.scan, 0x50);
}

// A click on the top-left screen cell opens the hot menu wherever the program waits, and the
// click does nothing else there: no F10 reaches the application, the library's own key reader
// does not take it as Enter, an option field does not end on it, a dialog does not ignore it.
TEST(EventReader, TopLeftCellOpensTheHotMenuInEveryLoop) {
  const std::vector<std::string> items = {"Red  ", "Green"};
  struct Case {
    const char* where;
    std::function<int(Gui&)> run;  // ended by Enter
    int want;
  } cases[] = {
      {"application key reader", [](Gui& g) { return static_cast<int>(WReadKey(g)); }, 13},
      {"library key reader", [](Gui& g) { return static_cast<int>(GetKey(g)); }, 13},
      {"dialog", [](Gui& g) { return DoDialog(g, "[0][Q][A|B]"); }, 1},
      {"menu",
       [&](Gui& g) { return PopMenu(g, items, 2, 1, 5, "", 10, 5, kBlack, kCyan, "[0]Menu"); }, 1},
      {"option field",
       [&](Gui& g) {
         int current = 2;
         PickField(g, current, items, 2, kWhite, kBlue);
         return current;
       },
       2},
  };
  for (const Case& c : cases) {
    Machine m;
    Start(m, "NOEXPLODE,MOUSE");
    Gui& g = m.gui();
    int f5 = 0;
    SetHotKey(
        g, 5, [&] { ++f5; }, "Five");
    m.front_end().Mouse(40, 20, 0, 1);
    m.front_end().Click(0, 0);
    m.front_end().Mouse(40, 20, 0, 20);
    m.front_end().Keys({keys::kEnter, keys::kEnter});  // the hot menu's entry, then the loop's
    EXPECT_EQ(c.run(g), c.want) << c.where;
    EXPECT_EQ(f5, 1) << c.where;
    EXPECT_TRUE(m.front_end().ScriptDone()) << c.where;
  }
}

// Only a press that begins on the frame drags the window, and only one that begins on the
// top-left cell opens the hot menu: a press that began inside the window and slides over them
// does neither.
TEST(EventReader, OnlyAPressBegunOnTheFrameOrTheTopLeftCellCountsThere) {
  struct Case {
    const char* what;
    int press_col, press_row;  // 0-based cell where the left button goes down
    int over_col, over_row;    // and a cell it slides over while held
    int x1, y1;                // the window's corner afterwards
  } cases[] = {
      {"begun on the frame", 14, 4, 14, 4, 20, 10},  // moved by ten columns and five rows
      {"slid over the frame", 14, 6, 14, 4, 10, 5},
      {"slid over the top-left cell", 14, 6, 0, 0, 10, 5},
  };
  for (const Case& c : cases) {
    Machine m;
    Start(m, "NOEXPLODE,MOUSE,MOVEABLE");
    Gui& g = m.gui();
    SetHotKey(
        g, 5, [] {}, "Five");  // the hot menu has an entry, so it would open
    MakeWin(g, 10, 5, 30, 10, kBlack, kCyan, kBlack, kCyan, "[0]Drag");
    m.front_end().Mouse(40, 20, 0, 1);
    m.front_end().Mouse(c.press_col, c.press_row, 1, 10);
    m.front_end().Mouse(c.over_col, c.over_row, 1, 10);
    m.front_end().Mouse(24, 9, 1, 3);
    m.front_end().Mouse(24, 9, 0, 3);
    m.front_end().Text("x");
    bool dragged = false;
    InputEvent e;
    for (e = NextEvent(g); !e.is_key(); e = NextEvent(g)) dragged |= e.dragged;
    EXPECT_EQ(e.key, 'x') << c.what;  // not taken by a hot menu
    const WinRecord& w = g.windows.at(FindWin(g, "[0]Drag"));
    EXPECT_EQ(dragged, c.x1 != 10) << c.what;
    EXPECT_EQ(w.x1, c.x1) << c.what;
    EXPECT_EQ(w.y1, c.y1) << c.what;
  }
}

TEST(KeyQueue, KeysPutFirstAreReadFirstAndTheQueueHoldsAtMost255) {
  Machine m;
  Start(m);
  Gui& g = m.gui();
  QueueKeys(g, "b");
  QueueKeysFirst(g, std::string("\0\x48", 2) + "a");
  const InputEvent up = NextEvent(g);
  EXPECT_TRUE(up.extended());
  EXPECT_EQ(up.scan, 0x48);
  EXPECT_EQ(GetKey(g), 'a');
  EXPECT_EQ(GetKey(g), 'b');
  QueueKeys(g, std::string(250, 'z'));
  QueueKeysFirst(g, "0123456789");
  EXPECT_EQ(g.state.key_queue.size(), 255u);
  EXPECT_EQ(g.state.key_queue.view().substr(0, 11), "0123456789z");
}

TEST(KeyPlayback, PlaysRestartsAndStopsOnARealKey) {
  Machine m;
  Start(m);
  Gui& g = m.gui();
  m.WriteFile("PLAY.KYS", std::string("ab\0\x48\xFF", 5));
  g.keys.file_name = "PLAY.KYS";
  StartPlayback(g);
  std::string got;
  const uint64_t start = m.clock().NowMs();
  for (int i = 0; i < 6; ++i) got += static_cast<char>(RawKey(g));
  // The playback delay (500 ms) follows every played character but the 0 of an extended key.
  EXPECT_GE(m.clock().NowMs() - start, 5 * 500u);
  EXPECT_LT(m.clock().NowMs() - start, 6 * 500u);
  EXPECT_EQ(got, std::string("ab\0\x48"
                             "ab",
                             6));
  EXPECT_TRUE(g.keys.playback);
  // A real key stops playback, and that call answers the pressed key.
  m.front_end().Text("z");
  m.pc().Poll();
  EXPECT_EQ(RawKey(g), 'z');
  EXPECT_FALSE(g.keys.playback);
  EXPECT_EQ(g.keys.handle, -1);
}

TEST(KeyPlayback, EndOfFileStopsAfterAPauseAndReadsTheKeyboard) {
  Machine m;
  Start(m);
  Gui& g = m.gui();
  m.WriteFile("ONE.KYS", "k");
  g.keys.file_name = "ONE.KYS";
  StartPlayback(g);
  EXPECT_EQ(RawKey(g), 'k');
  const uint64_t before = m.clock().NowMs();
  m.front_end().Mouse(40, 12, 0, 3);  // the key comes only after the file's end was seen
  m.front_end().Text("r");
  EXPECT_EQ(RawKey(g), 'r');
  EXPECT_GE(m.clock().NowMs() - before, 1000u);
  EXPECT_FALSE(g.keys.playback);
}

TEST(KeyPlayback, FileOfRestartMarksOnlyEndsPlayback) {
  Machine m;
  Start(m);
  Gui& g = m.gui();
  m.WriteFile("LOOP.KYS", "\xFF\xFF");
  g.keys.file_name = "LOOP.KYS";
  StartPlayback(g);
  m.front_end().Mouse(40, 12, 0, 3);
  m.front_end().Text("n");
  EXPECT_EQ(RawKey(g), 'n');
  EXPECT_FALSE(g.keys.playback);
}

TEST(KeyRecording, RecordsWhatTheKeyboardDeliveredOnce) {
  Machine m;
  Start(m);
  Gui& g = m.gui();
  m.WriteFile("REC.KYS", "old contents");
  g.keys.file_name = "REC.KYS";
  StartRecording(g);
  m.front_end().Text("hi");
  m.front_end().Keys({keys::kDown});
  EXPECT_EQ(GetKey(g), 'h');
  EXPECT_EQ(GetKey(g), 'i');
  EXPECT_EQ(GetKey(g), 0);
  EXPECT_EQ(GetKey(g), 80);  // from the queue: not recorded again
  StopRecordingAndPlayback(g);
  EXPECT_EQ(m.ReadFile("REC.KYS"), std::string("hi\0\x50", 4));
}

TEST(KeyRecording, KeysFileThatCannotBeOpenedEndsWithAClearMessage) {
  struct Case {
    std::string name;
    void (*start)(Gui&);
    std::string message;
    int exit_code;  // the DOS error: file, or path, not found
  } cases[] = {
      {"NONE.KYS", StartPlayback, "Keys file \"NONE.KYS\" cannot be opened", 2},
      {"NODIR\\REC.KYS", StartRecording, "Keys file \"NODIR\\REC.KYS\" cannot be created", 3},
  };
  for (const Case& c : cases) {
    Machine m;
    Start(m);
    Gui& g = m.gui();
    g.keys.file_name = c.name;
    const auto outcome = m.Run([&] { c.start(g); });
    EXPECT_EQ(outcome.exit_code, c.exit_code) << c.name;
    EXPECT_NE(m.Screen().find(c.message), std::string::npos) << c.name;
    EXPECT_FALSE(g.keys.recording || g.keys.playback) << c.name;
  }
}

}  // namespace
}  // namespace gui_test
