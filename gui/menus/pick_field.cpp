// The one-line option field: shows the current item; Space or a click opens the list of items.
#include <algorithm>

#include "gui/gui.h"
#include "gui/input/input.h"
#include "gui/menus/area_text.h"
#include "gui/menus/menus.h"

namespace gui {

namespace {

// Opens the list below the field (or a scrolling list down to row rows - 3 when it does not
// fit) and answers the item chosen, or -1.
int OpenList(Gui& g, const std::vector<std::string>& items, int count, int current, int fore,
             int back, int screen_x, int screen_y) {
  const int slot = g.state.current_slot;
  const std::string window = slot >= 1 ? g.windows.at(slot).name.str() : std::string();
  const GuiOptions saved = g.state.options;
  const bool cursor = g.state.cursor_visible;
  ExitWin(g);
  WOptions(g, "BORDER=1,SHADOW,NOEVENTS");
  CursorOff(g);
  const int rows = ScreenRows(g);
  const int width = static_cast<int>(items[0].size());
  int choice = current;
  if (screen_y + count + 1 > rows - 3) {
    // A field on the last rows above the hint line leaves no room below it: the list then
    // starts higher, so that it keeps at least one row inside its frame.
    const int list_y = std::min(screen_y, rows - 5);
    MakeWin(g, screen_x, list_y, screen_x + width + 8, rows - 3, kWhite, back, fore, back,
            "[0]Options");
    int top = 1;
    GotoXY(g, 1, 1);
    MenuScroll(g, items, count, 1, rows - 3 - list_y - 1, "", top, choice);
  } else {
    std::vector<std::string> padded(items.begin(), items.begin() + count);
    for (std::string& item : padded) item.insert(0, " ");
    MakeWin(g, screen_x, screen_y, screen_x + width + 3, screen_y + count + 1, fore, back, fore,
            back, "[0]Options");
    MenuPick(g, padded, count, 1, count + 1, "", choice);
  }
  KillWin(g, "[0]Options");
  WOptions(g, "BORDER=" + std::to_string(saved.border));
  if (!saved.shadow) WOptions(g, "NOSHADOW");
  if (!saved.no_esc) WOptions(g, "ESC");
  if (saved.events) WOptions(g, "EVENTS");
  if (cursor) CursorOn(g);
  if (!window.empty()) SwitchWin(g, window);
  return choice;
}

}  // namespace

void PickField(Gui& g, int& current, const std::vector<std::string>& items, int count, int fore,
               int back) {
  count = std::clamp(count, 0, static_cast<int>(items.size()));
  if (count < 1) return;
  if (current < 1 || current > count) current = 1;
  const uint8_t saved_attr = g.state.text_attr;
  const int x = WhereX(g);
  const int y = WhereY(g);
  const GuiOptions& o = g.state.options;
  if (o.mouse) MouseRelease(g);
  bool done = false;
  while (!done) {
    const std::string& shown = items[static_cast<size_t>(current - 1)];
    AreaText(g, x, y, ColorAttr(g, fore, back), shown);
    const InputEvent e = NextEvent(g, {KeyRules::kLibrary, false});
    uint8_t key = e.key;
    if (!e.is_key()) {
      if (!e.left()) continue;
      // A click on the field's text opens the list, a click elsewhere ends the field.
      const int inner_col = e.column - AreaLeft(g);
      const bool on_text = e.row - AreaTop(g) == y && inner_col >= x + 1 &&
                           inner_col <= x + static_cast<int>(shown.size());
      key = on_text ? ' ' : ascii::kEnter;
      MouseRelease(g);
    }
    if (key == ' ') {
      const int chosen =
          OpenList(g, items, count, current, fore, back, AreaLeft(g) + x, AreaTop(g) + y);
      if (chosen >= 1 && chosen <= count) {
        current = chosen;
        done = true;
        // The list lay over the field: show the choice, not the item the list covered.
        AreaText(g, x, y, ColorAttr(g, fore, back), items[static_cast<size_t>(current - 1)]);
      }
    } else if (key == ascii::kTab) {
      g.event_key = 9;
      g.event_scan = 0;
      done = true;
    } else if (e.extended()) {
      if (e.scan == scan::kUp) {
        current = current == 1 ? count : current - 1;
      } else if (e.scan == scan::kDown) {
        current = current == count ? 1 : current + 1;
      } else if (o.events &&
                 (e.scan == scan::kShiftTab || (e.scan >= scan::kF2 && e.scan <= scan::kF10) ||
                  e.scan == scan::kPgUp || e.scan == scan::kPgDn)) {
        g.event_key = 0;
        g.event_scan = e.scan;
        done = true;
      }
    } else if (key == ascii::kEnter) {
      done = true;
    } else if (key == ascii::kEsc && o.read_esc) {
      current = -1;
      g.event_key = 27;
      g.event_scan = 0;
      done = true;
    }
  }
  int buttons = 0, column = 0, row = 0;
  MouseState(g, buttons, column, row);
  g.event_button = buttons;
  g.state.text_attr = saved_attr;
}

}  // namespace gui
