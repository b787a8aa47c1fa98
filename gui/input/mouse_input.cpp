// Mouse polling through the mouse driver (INT 33h function 3) and the frame test of the
// current window.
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
  if ((buttons & 1) == 0) g.top_left_queued = false;  // the press that queued F10 has ended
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
    g.pc.WaitForInput(10);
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
