// The earlier release's built-in keys and its clock redraw at every input poll.
#include "gui/release/release.h"

#include "gui/gui.h"
#include "gui/input/input.h"
#include "gui/panel/panel.h"

namespace gui {

namespace {

// The control panel opens unless NOCONTROL is in force (the panel sets it for itself) and only
// while no dialog is open: dialogs do not nest in this release, and the panel's own dialogs would
// share the open dialog's window name.
bool ControlPanelAllowed(const Gui& g) {
  return !g.state.options.no_control && g.dialog_nesting == 0;
}

}  // namespace

void SelectRelease(Gui& g, Release release) { g.release.release = release; }

bool EarlierRelease(const Gui& g) { return g.release.release == Release::kEarlier; }

bool BuiltInFunctionKey(Gui& g, uint8_t scan_code) {
  switch (scan_code) {
    case scan::kF1:
      if (g.state.options.no_help || g.release.help_open) return false;
      g.release.help_open = true;
      HelpViewer(g);
      g.release.help_open = false;
      return true;
    case scan::kF2:
      if (!ControlPanelAllowed(g)) return false;
      ControlPanel(g);
      return true;
    case scan::kF10:
      if (!g.state.options.moveable || g.state.current_slot < 1 || g.release.dragging) {
        return false;
      }
      g.release.dragging = true;
      DragWin(g, g.state.current_name.view());
      g.release.dragging = false;
      return true;
    default:
      return false;  // F9 and the others have no built-in action
  }
}

void TopLeftClick(Gui& g) {
  if (ControlPanelAllowed(g)) ControlPanel(g);
}

void ReleasePoll(Gui& g) {
  if (!g.state.options.clock) return;
  // Drawn when the shown second changes: the same screen as a redraw at every poll, without hiding
  // and showing the mouse pointer thousands of times a second.
  const int32_t second = static_cast<int32_t>(g.pc.clock().HundredthsSinceMidnight() / 100);
  if (second == g.release.clock_shown) return;
  g.release.clock_shown = second;
  ShowClock(g);
}

}  // namespace gui
