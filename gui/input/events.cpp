// The event reader: the mouse and the keys polled in turn until something comes, with the
// top-left cell, frame dragging and the function keys handled on the way.
#include "gui/gui.h"
#include "gui/input/input.h"

namespace gui {

namespace {

// The top-left screen cell: the hot menu, or in the earlier release the control panel.
void TopLeftCell(Gui& g) {
  if (EarlierRelease(g)) {
    TopLeftClick(g);
  } else {
    HotMenu(g);
  }
  MouseRelease(g);
}

// A function key's own action. Answers true when it acted: the key is then used up and the
// reader goes on waiting.
bool RunFunctionKey(Gui& g, uint8_t scan_code) {
  if (EarlierRelease(g)) return BuiltInFunctionKey(g, scan_code);
  if (scan_code == scan::kF10) HotMenu(g);
  if (scan_code < scan::kF1 || scan_code > scan::kF10) return false;
  // A copy: the procedure may rebind its own key (the control panel does).
  const auto procedure =
      g.state.function_keys[static_cast<size_t>(scan_code - scan::kF1)].procedure;
  if (!procedure) return false;
  procedure();
  return true;
}

void Remember(Gui& g, int buttons, int column, int row) {
  Gui::EventMemory& m = g.event_memory;
  m.buttons = buttons;
  m.column = column;
  m.row = row;
  m.ms = g.pc.clock().NowMs();
}

InputEvent Answer(Gui& g, const InputEvent& e) {
  Remember(g, e.buttons, e.column, e.row);
  return e;
}

bool OnCurrentFrame(Gui& g, const InputEvent& e) {
  return g.state.options.moveable && g.state.current_slot >= 1 && OnFrame(g, e.column, e.row);
}

}  // namespace

void WaitForInputSlice(Gui& g, uint32_t ms) { g.pc.WaitForInput(ms); }

InputEvent NextEvent(Gui& g, EventRules rules) {
  Gui::EventMemory& memory = g.event_memory;
  for (;;) {
    InputEvent e;
    if (g.state.options.mouse) {
      MouseState(g, e.buttons, e.column, e.row);
      // Only a press that begins on the top-left cell or the frame counts there: one held
      // since it went down elsewhere (scrolling a list, say) may cross them.
      const bool new_press = e.left() && !memory.left_press_answered;
      if (new_press && e.column == 1 && e.row == 1) {
        TopLeftCell(g);
        continue;
      }
      if (new_press && rules.drag_frames && OnCurrentFrame(g, e)) {
        DragWin(g, g.windows.at(g.state.current_slot).name.view());
        MouseRelease(g);
        Remember(g, 0, e.column, e.row);
        e.dragged = true;
        return e;
      }
    }
    if (KeyWaiting(g)) {
      if (rules.reader == KeyRules::kApplication && g.memory_line) ShowMem(g);
      e.kind = InputEvent::Kind::kKey;
      e.key = RawKey(g);
      if (e.key == 0) {
        e.scan = RawKey(g);
        if (RunFunctionKey(g, e.scan)) continue;
      }
      return Answer(g, e);
    }
    if (e.buttons != 0) {
      const bool unchanged =
          e.buttons == memory.buttons && e.column == memory.column && e.row == memory.row;
      const uint64_t since = g.pc.clock().NowMs() - memory.ms;
      if (!unchanged || since >= kIdleWaitMs) {
        if (e.left()) memory.left_press_answered = true;
        return Answer(g, e);
      }
      WaitForInputSlice(g, static_cast<uint32_t>(kIdleWaitMs - since));
      continue;
    }
    if (memory.buttons != 0) return Answer(g, e);  // the buttons were let go
    WaitForInputSlice(g);
  }
}

}  // namespace gui
