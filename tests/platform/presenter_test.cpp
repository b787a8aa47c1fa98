// The presenter: what it sends a display (only changed cells, the cursor when it changes, a
// whole screen after a loss or a new row count), when it sends it (the frame interval, forced
// frames), and that the headless front end receives every frame, so what it shows is the
// machine's screen after every poll.
#include "platform/presenter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/headless.h"
#include "platform/pc.h"
#include "tests/platform/machine_fixture.h"

namespace pc {
namespace {

TEST(ScreenDiff, ReportsOnlyTheChangedColumnsOfEachRow) {
  VideoMemory memory(VideoAdapter::Vga);
  ScreenDiff diff;
  const std::vector<RowChange> first = diff.Changes(memory);
  ASSERT_EQ(first.size(), 25u);  // everything, the first time
  EXPECT_EQ(first[24], (RowChange{24, 0, 79}));
  EXPECT_TRUE(diff.Changes(memory).empty());

  memory.Set(3, 10, 'x', memory.Attr(3, 10));
  memory.Set(5, 2, memory.Char(5, 2), 0x1F);  // an attribute alone counts
  memory.Set(5, 70, 'y', 0x07);
  memory.Set(24, 79, 'z', 0x4E);
  EXPECT_EQ(diff.Changes(memory), (std::vector<RowChange>{{3, 10, 10}, {5, 2, 70}, {24, 79, 79}}));
  EXPECT_TRUE(diff.Changes(memory).empty());
}

TEST(ScreenDiff, InvalidateAndNewRowCountRedrawEverything) {
  VideoMemory memory(VideoAdapter::Vga);
  ScreenDiff diff;
  diff.Changes(memory);
  diff.Invalidate();
  EXPECT_EQ(diff.Changes(memory).size(), 25u);
  memory.set_rows(50);
  const std::vector<RowChange> all = diff.Changes(memory);
  ASSERT_EQ(all.size(), 50u);
  EXPECT_EQ(all[49], (RowChange{49, 0, 79}));
  memory.set_rows(25);
  EXPECT_EQ(diff.Changes(memory).size(), 25u);
}

TEST(CursorLook, ShapeDecidesTheLook) {
  EXPECT_EQ(CursorLookForShape(0x0607), CursorLook::Underline);
  EXPECT_EQ(CursorLookForShape(0x0B0C), CursorLook::Underline);  // monochrome default
  EXPECT_EQ(CursorLookForShape(0x0007), CursorLook::Block);
  EXPECT_EQ(CursorLookForShape(0x0407), CursorLook::Block);  // half block
  EXPECT_EQ(CursorLookForShape(0x2000), CursorLook::Hidden);
  EXPECT_EQ(CursorLookForShape(0x2607), CursorLook::Hidden);
  EXPECT_EQ(CursorLookForShape(0x0706), CursorLook::Hidden);  // start below end
}

// Writes down what the presenter sends, one line per call.
class RecordingDisplay : public Display {
 public:
  uint32_t FrameIntervalMs() const override { return interval_ms; }
  void SetScreen(int rows, bool monochrome) override {
    calls.push_back("screen " + std::to_string(rows) + (monochrome ? " mono" : " colour"));
  }
  bool TakeLost() override {
    const bool was = lost;
    lost = false;
    return was;
  }
  void WriteCells(int row, int col, const uint8_t* cells, int count) override {
    std::string text;
    for (int i = 0; i < count; ++i) text += static_cast<char>(cells[i * 2]);
    calls.push_back("cells " + std::to_string(row) + " " + std::to_string(col) + " " + text);
  }
  void SetCursor(int row, int col, CursorLook look) override {
    const char* names[] = {"hidden", "underline", "block"};
    calls.push_back("cursor " + std::to_string(row) + " " + std::to_string(col) + " " +
                    names[static_cast<int>(look)]);
  }
  void Flush() override { calls.push_back("flush"); }

  std::vector<std::string> Take() { return std::exchange(calls, {}); }

  uint32_t interval_ms = 0;
  bool lost = false;
  std::vector<std::string> calls;
};

void Put(VideoMemory& memory, int row, int col, const std::string& text) {
  for (size_t i = 0; i < text.size(); ++i) {
    memory.Set(row, col + static_cast<int>(i), static_cast<uint8_t>(text[i]), 0x07);
  }
  memory.Touch();
}

using Calls = std::vector<std::string>;

TEST(Presenter, SendsTheScreenOnceThenOnlyWhatChanged) {
  VideoMemory memory(VideoAdapter::Vga);
  RecordingDisplay display;
  Presenter presenter;
  const CursorState cursor{2, 3, CursorLook::Underline};
  presenter.Present(display, memory, cursor, 0, false);
  const Calls first = display.Take();
  ASSERT_EQ(first.size(), 1u + 25u + 2u);  // the screen, every row, the cursor, the flush
  EXPECT_EQ(first.front(), "screen 25 colour");
  EXPECT_EQ(first[first.size() - 2], "cursor 2 3 underline");

  presenter.Present(display, memory, cursor, 0, false);
  EXPECT_EQ(display.Take(), Calls{}) << "nothing changed, yet a frame went out";

  Put(memory, 4, 10, "ab");
  Put(memory, 7, 0, "c");
  presenter.Present(display, memory, cursor, 0, false);
  EXPECT_EQ(display.Take(), (Calls{"cells 4 10 ab", "cells 7 0 c", "flush"}));

  presenter.Present(display, memory, CursorState{2, 4, CursorLook::Block}, 0, false);
  EXPECT_EQ(display.Take(), (Calls{"cursor 2 4 block", "flush"}));

  // A rewrite of the same cells is no change.
  Put(memory, 4, 10, "ab");
  presenter.Present(display, memory, CursorState{2, 4, CursorLook::Block}, 0, false);
  EXPECT_EQ(display.Take(), Calls{});
}

TEST(Presenter, ALossOrANewScreenSendsEverythingAgain) {
  VideoMemory memory(VideoAdapter::Vga);
  RecordingDisplay display;
  Presenter presenter;
  const CursorState cursor{0, 0, CursorLook::Hidden};
  presenter.Present(display, memory, cursor, 0, false);
  display.Take();

  display.lost = true;
  presenter.Present(display, memory, cursor, 0, false);
  const Calls again = display.Take();
  EXPECT_EQ(again.size(), 25u + 2u);  // every row and the cursor; the screen is the same
  EXPECT_EQ(again[25], "cursor 0 0 hidden");

  memory.set_rows(50);
  presenter.Present(display, memory, cursor, 0, false);
  const Calls tall = display.Take();
  ASSERT_EQ(tall.size(), 1u + 50u + 2u);
  EXPECT_EQ(tall.front(), "screen 50 colour");

  presenter.Reset();  // another display
  presenter.Present(display, memory, cursor, 0, false);
  EXPECT_EQ(display.Take().front(), "screen 50 colour");
}

TEST(Presenter, TheFrameIntervalHoldsChangesBackUnlessAFrameIsForced) {
  VideoMemory memory(VideoAdapter::Mono);
  RecordingDisplay display;
  display.interval_ms = 16;
  Presenter presenter;
  const CursorState cursor{0, 0, CursorLook::Underline};
  presenter.Present(display, memory, cursor, 1000, false);
  EXPECT_EQ(display.Take().front(), "screen 25 mono");

  Put(memory, 1, 1, "x");
  presenter.Present(display, memory, cursor, 1010, false);
  EXPECT_EQ(display.Take(), Calls{}) << "a frame within the interval";
  presenter.Present(display, memory, cursor, 1016, false);
  EXPECT_EQ(display.Take(), (Calls{"cells 1 1 x", "flush"}));

  Put(memory, 1, 1, "y");
  presenter.Present(display, memory, cursor, 1017, true);
  EXPECT_EQ(display.Take(), (Calls{"cells 1 1 y", "flush"}));

  // A frame with nothing to send does not count: the next change goes out at once.
  presenter.Present(display, memory, cursor, 1040, false);
  Put(memory, 1, 1, "z");
  presenter.Present(display, memory, cursor, 1041, false);
  EXPECT_EQ(display.Take(), (Calls{"cells 1 1 z", "flush"}));
}

// Headless, every poll that follows a change shows it: the cells the front end holds are the
// video memory's, through BIOS output, direct writes, scrolling and a change of row count.
TEST(Presenter, TheHeadlessFrontEndSeesEveryScreen) {
  testing::TestMachine m;
  Pc& machine = m.pc();
  HeadlessFrontEnd& shown = m.screen;
  const auto same_screen = [&] {
    const VideoMemory& memory = machine.video_memory();
    const size_t bytes = static_cast<size_t>(memory.rows()) * VideoMemory::kCols * 2;
    return shown.shown_rows() == memory.rows() &&
           std::equal(memory.data(), memory.data() + bytes, shown.shown_cells().begin());
  };
  machine.Poll();
  EXPECT_TRUE(same_screen());
  int frames = shown.presents();
  for (int step = 0; step < 60; ++step) {
    SCOPED_TRACE(step);
    switch (step % 4) {
      case 0:
        machine.video().SetCursorPos(step % 25, step % 80);
        machine.video().Teletype(static_cast<uint8_t>('A' + step % 26));
        break;
      case 1:
        Put(machine.video_memory(), (step * 7) % 25, (step * 13) % 70, "zam");
        break;
      case 2:
        machine.video().ScrollUp(1, 0x1F, 2, 5, 20, 60);
        break;
      default:
        if (step == 31) machine.video().LoadFont8x8();
        machine.video().SetCursorShape(step % 8 == 3 ? 0x2000 : 0x0607);
        break;
    }
    machine.Poll();
    EXPECT_TRUE(same_screen());
    const CursorState cursor =
        CursorStateFor(machine.video().GetCursor(), machine.video_memory().rows());
    EXPECT_EQ(shown.cursor_look(), cursor.look);
    if (cursor.look != CursorLook::Hidden) {
      EXPECT_EQ(shown.cursor_row(), cursor.row);
      EXPECT_EQ(shown.cursor_col(), cursor.col);
    }
  }
  EXPECT_GT(shown.presents(), frames + 40);
  frames = shown.presents();
  machine.Poll();
  EXPECT_EQ(shown.presents(), frames) << "a frame without a change";
  EXPECT_EQ(shown.ShownRow(0), ScreenRow(machine, 0));
}

}  // namespace
}  // namespace pc
