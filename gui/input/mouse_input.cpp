// Mouse polling through the mouse driver (INT 33h function 3), the waits on the buttons and the
// frame test of the current window.
#include <algorithm>

#include "gui/gui.h"
#include "gui/input/input.h"
#include "platform/registers.h"

namespace gui {

void MouseState(Gui& g, int& buttons, int& column, int& row) {
  if (!g.state.options.mouse) {
    buttons = 0;
    return;
  }
  g.pc.Poll();
  pc::Registers r;
  r.ax = 3;
  g.pc.mouse().Int33(r);
  buttons = r.bx & 3;
  if ((buttons & 1) == 0) {
    // The press that queued F10, or that the event reader answered, has ended.
    g.top_left_queued = false;
    g.event_memory.left_press_answered = false;
  }
  column = (r.cx + 8) / 8;
  row = (r.dx + 8) / 8;
  RunTasks(g, 0);
}

void MouseRelease(Gui& g) {
  if (!g.state.options.mouse) return;
  int buttons = 0, column = 0, row = 0;
  for (;;) {
    MouseState(g, buttons, column, row);
    if (buttons == 0) return;
    RunTasks(g, 0);
    WaitForInputSlice(g);
  }
}

void WaitWhileHeld(Gui& g, int ms) {
  const uint64_t until = g.pc.clock().NowMs() + static_cast<uint64_t>(std::max(ms, 0));
  while (g.pc.clock().NowMs() < until) {
    int buttons = 0, column = 0, row = 0;
    MouseState(g, buttons, column, row);
    if ((buttons & 1) == 0) return;
    WaitForInputSlice(
        g, static_cast<uint32_t>(std::min<uint64_t>(kIdleWaitMs, until - g.pc.clock().NowMs())));
  }
}

bool OnFrame(Gui& g, int column, int row) {
  if (g.state.current_slot < 1) return false;
  const WinRecord& w = g.windows.at(g.state.current_slot);
  const bool on_rows = row >= w.y1 && row <= w.y2;
  const bool on_cols = column >= w.x1 && column <= w.x2;
  return (on_rows && (column == w.x1 || column == w.x2)) ||
         (on_cols && (row == w.y1 || row == w.y2));
}

}  // namespace gui
