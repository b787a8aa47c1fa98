// Moving windows: by the program (MoveWin) and by the user with keys or the mouse (DragWin).
#include <algorithm>
#include <string>

#include "gui/gui.h"
#include "gui/input/input.h"
#include "gui/windows/win_coords.h"

namespace gui {

namespace {

int SlotOrDie(Gui& g, std::string_view name) {
  for (int slot = 1; slot <= kWinSlots; ++slot) {
    if (!g.windows.is_free(slot) && g.windows.at(slot).name == name) return slot;
  }
  WFatal(g, "MoveWin:  Tried to Move Non-Existant Window \"" + std::string(name) + "\"");
}

// The window's record, or null once it is gone: procedures run inside the key and mouse waits
// (function keys, timed tasks) may kill it while it is being dragged.
const WinRecord* Live(Gui& g, const std::string& name) {
  const int slot = FindWin(g, name);
  return slot < 0 ? nullptr : &g.windows.at(slot);
}

// Slides the window one column or row at a time to the target, left and then re-entered.
void Slide(Gui& g, const std::string& name, int& x, int& y, int to_x, int to_y) {
  const NameText was_current = g.state.current_name;
  ExitWin(g);
  while (x != to_x || y != to_y) {
    if (x != to_x) x += x < to_x ? 1 : -1;
    if (y != to_y) y += y < to_y ? 1 : -1;
    MoveWin(g, name, x, y);
    const WinRecord* w = Live(g, name);
    if (w == nullptr) return;
    if (w->x1 != x || w->y1 != y) {  // MoveWin clamped the position: it can go no further
      x = w->x1;
      y = w->y1;
      break;
    }
  }
  if (!was_current.empty()) EnterWin(g, was_current.view());
}

}  // namespace

void MoveWin(Gui& g, std::string_view name_in, int x, int y) {
  const std::string name(name_in);
  const int slot = SlotOrDie(g, name);
  GuiState& s = g.state;
  WinRecord& w = g.windows.at(slot);
  x = ConvertCoord(x, s.screen_cols);
  y = ConvertCoord(y, s.screen_rows);
  const int width = w.x2 - w.x1;
  const int height = w.y2 - w.y1;
  if (x + width > s.screen_cols) x = s.screen_cols - width;
  if (y + height > s.screen_rows - 1) y = s.screen_rows - 1 - height;
  // Nor past the left or top edge: cells moved off the screen are not kept, so a window moved
  // out and back would come back with blanks in its frame. A window larger than the screen
  // keeps its top-left corner on it.
  x = std::max(x, 1);
  y = std::max(y, 1);
  if (x == w.x1 && y == w.y1) return;

  const int cursor_x = WhereX(g);
  const int cursor_y = WhereY(g);
  const bool current = slot == s.current_slot;
  if (current) ExitWin(g);
  // A shadow still shown (a locked one, or one of a window left while LOCKSHADOW was on) goes
  // with the window: taken off here and drawn again at the new place below.
  const bool shadow_was_shown = w.shadow_shown;
  RemoveShadow(g, w);
  uint8_t* picture = nullptr;
  WSaveRegion(g, w.x1, w.y1, w.x2, w.y2, picture);
  WRestoreRegion(g, w.x1, w.y1, w.x2, w.y2, w.saved);
  FreeRegion(g, w.saved);
  WSaveRegion(g, x, y, x + width, y + height, w.saved);
  WRestoreRegion(g, x, y, x + width, y + height, picture);
  FreeRegion(g, picture);
  w.x1 = x;
  w.y1 = y;
  w.x2 = x + width;
  w.y2 = y + height;
  if (current) {
    SwitchWin(g, name);
    SetOutputToInterior(g, w);
  }
  if (shadow_was_shown) DrawShadow(g, w);
  GotoXY(g, cursor_x, cursor_y);
}

void DragWin(Gui& g, std::string_view name_in) {
  const std::string name(name_in);
  const int slot = SlotOrDie(g, name);
  const GuiState& s = g.state;
  const int start_x = g.windows.at(slot).x1;
  const int start_y = g.windows.at(slot).y1;
  const int width = g.windows.at(slot).x2 - start_x;
  const int height = g.windows.at(slot).y2 - start_y;
  int x = start_x;
  int y = start_y;
  bool done = false;
  while (!done) {
    // Frames are not dragged from inside a drag: the press on the frame is the one that
    // started it, and it moves the window below.
    const InputEvent e = NextEvent(g, {KeyRules::kLibrary, false});
    if (e.is_key()) {
      if (e.key == ascii::kEsc) {
        x = start_x;
        y = start_y;
      } else if (e.key == ascii::kEnter) {
        done = true;
      } else if (e.extended()) {
        switch (e.scan) {
          case scan::kRight:
            if (x < s.screen_cols - width) ++x;
            break;
          case scan::kLeft:
            if (x > 1) --x;
            break;
          case scan::kUp:
            if (y > 1) --y;
            break;
          case scan::kDown:
            if (y < s.screen_rows - height) ++y;
            break;
          case scan::kHome:
            Slide(g, name, x, y, 2, y);
            break;
          case scan::kEnd:
            Slide(g, name, x, y, s.screen_cols - width - 1, y);
            break;
          case scan::kPgUp:
            Slide(g, name, x, y, x, 3);
            break;
          case scan::kPgDn:
            Slide(g, name, x, y, x, s.screen_rows - height - 2);
            break;
          default:
            break;
        }
      }
      if (y == 1 && s.options.clock) y = 2;  // row 1 holds the clock
      const WinRecord* w = Live(g, name);
      if (w == nullptr) return;
      if (x != w->x1 || y != w->y1) MoveWin(g, name, x, y);
      x = w->x1;  // where MoveWin put it (the record stays the same)
      y = w->y1;
      continue;
    }
    if (!e.left()) continue;
    const WinRecord* w = Live(g, name);
    if (w == nullptr) return;
    if (e.column >= w->x1 && e.column <= w->x2 && e.row >= w->y1 && e.row <= w->y2) {
      // The window follows the pointer while the button stays down.
      const int off_x = e.column - w->x1;
      const int off_y = e.row - w->y1;
      int buttons = e.buttons, col = e.column, row = e.row;
      while ((buttons & 1) != 0) {
        int nx = std::max(col - off_x, 1);
        int ny = std::max(row - off_y, 2);
        if (ny + height > s.screen_rows - 3) ny = s.screen_rows - 3 - height;
        const WinRecord* now = Live(g, name);
        if (now == nullptr) return;
        if (nx != now->x1 || ny != now->y1) {
          MouseHide(g);
          MoveWin(g, name, nx, ny);
          MouseShow(g);
        }
        MouseState(g, buttons, col, row);
      }
    }
    done = true;  // a left press, inside the window or not, ends the drag
  }
}

}  // namespace gui
