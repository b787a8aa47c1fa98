// Making, entering, leaving and killing windows. Every window keeps the screen cells it covered
// when it was made; killing it puts them back. At most one window is current.
#include <algorithm>
#include <cmath>
#include <string>

#include "gui/gui.h"
#include "gui/screen/cells.h"
#include "gui/windows/heap_blocks.h"
#include "gui/windows/win_coords.h"

namespace gui {

namespace {

std::string Quoted(std::string_view name) {
  std::string quoted;
  quoted.reserve(name.size() + 2);
  quoted += '"';
  quoted += name;
  quoted += '"';
  return quoted;
}

// Free slots are told by their pointer to the shared free record, not by its name, so that a
// window named "0000" can neither be taken for a free slot nor a free slot be killed.
int FindSlot(Gui& g, std::string_view name, int last) {
  for (int slot = 1; slot <= last; ++slot) {
    if (!g.windows.is_free(slot) && g.windows.at(slot).name == name) return slot;
  }
  return -1;
}

int FreeSlot(Gui& g) {
  for (int slot = 1; slot <= kWinSlots; ++slot) {
    if (g.windows.is_free(slot)) return slot;
  }
  return -1;
}

// Frame colours of the current window: white in active mode.
int ActiveFrameFore(const Gui& g, const WinRecord& w) {
  return g.state.options.no_active ? w.border_fore : kWhite;
}

// The opening animation: a rectangle growing from the centre, 3 ms a step.
void Explode(Gui& g, const WinRecord& w) {
  const int cx = (w.x1 + w.x2) / 2;
  const int cy = (w.y1 + w.y2) / 2;
  const int half = cx - w.x1;
  if (half <= 0) return;
  const double ratio = static_cast<double>(cy - w.y1) / half;
  const uint8_t attr = MapAttr(g, w.fore, w.back & 7);
  for (int i = 1; i <= half; ++i) {
    const int d = static_cast<int>(std::lround(i * ratio));
    cells::Fill(g, cx - i, cy - d, cx + i, cy + d, cells::kBlank, attr);
    g.pc.DelayMs(3);
  }
}

}  // namespace

int ConvertCoord(int value, int extent) {
  value = std::clamp(value, -4 * kCoordLimit, 4 * kCoordLimit);  // no overflow below
  if (value < 0) value = extent + value + 1;
  return std::clamp(value, -kCoordLimit, kCoordLimit);
}

void MakeWin(Gui& g, int x1, int y1, int x2, int y2, int fore, int back, int border_fore,
             int border_back, std::string_view name) {
  MouseHide(g);
  ExitWin(g);
  GuiState& s = g.state;
  x1 = ConvertCoord(x1, s.screen_cols);
  x2 = ConvertCoord(x2, s.screen_cols);
  y1 = ConvertCoord(y1, s.screen_rows);
  y2 = ConvertCoord(y2, s.screen_rows);
  if (g.memory_line) ShowMem(g);

  const int slot = FreeSlot(g);
  if (slot < 0) {
    SetOutputToScreen(g);
    SetColors(g, kWhite, kBlack);
    ListWindowNames(g, /*used_only=*/false, /*one_per_line=*/true);
    WFatal(g, "MakeWin: Cannot Create Any More Windows");
  }
  WinRecord* w = NewWinRecord(g);
  w->name = name;
  w->x1 = x1;
  w->y1 = y1;
  w->x2 = x2;
  w->y2 = y2;
  w->fore = fore;
  w->back = back;
  w->border_fore = border_fore;
  w->border_back = border_back;
  g.windows.slots[static_cast<size_t>(slot - 1)] = w;
  WSaveRegion(g, x1, y1, x2, y2, w->saved);
  s.current_slot = slot;
  s.current_name = w->name;
  g.windows.high_water = std::max(g.windows.high_water, slot + 1);

  if (!s.options.no_explode) Explode(g, *w);
  cells::Fill(g, x1 + 1, y1 + 1, x2 - 1, y2 - 1, cells::kBlank, MapAttr(g, fore, back & 7));
  DrawFrame(g, x1, y1, x2, y2, ActiveFrameFore(g, *w), border_back, w->name.view(),
            s.options.border);
  w->shadow = s.options.shadow;
  w->lock_shadow = s.options.lock_shadow;
  if (w->shadow) DrawShadow(g, *w);

  SetColors(g, fore, back);
  SetOutputToInterior(g, *w);
  w->attr = s.text_attr;
  w->marks = {};
  DrawMarks(g);
  MouseShow(g);
}

void ExitWin(Gui& g) {
  MouseHide(g);
  GuiState& s = g.state;
  if (s.current_slot > 0) {
    WinRecord& w = g.windows.at(s.current_slot);
    w.cursor_x = WhereX(g);
    w.cursor_y = WhereY(g);
    w.attr = s.text_attr;
    SetOutputToScreen(g);
    ColorFrame(g, w.x1, w.y1, w.x2, w.y2, s.options.no_active ? w.border_fore : kBlack,
               w.border_back);
    if (w.shadow && !s.options.lock_shadow) RemoveShadow(g, w);
    s.current_slot = -1;
    s.current_name.clear();
  }
  SetOutputToScreen(g);
  MouseShow(g);
}

void EnterWin(Gui& g, std::string_view name) {
  MouseHide(g);
  GuiState& s = g.state;
  if (s.current_slot > 0) WFatal(g, "Tried to enter window without exiting old one!");
  const int slot = FindSlot(g, name, kWinSlots);
  if (slot < 0) WFatal(g, "Tried to ENTER Non-Existant Window " + Quoted(name));
  WinRecord& w = g.windows.at(slot);
  ColorFrame(g, w.x1, w.y1, w.x2, w.y2, ActiveFrameFore(g, w), w.border_back);
  SetColors(g, w.fore, w.back);
  s.text_attr = w.attr;
  SetOutputToInterior(g, w);
  GotoXY(g, w.cursor_x, w.cursor_y);
  s.current_slot = slot;
  s.current_name = w.name;
  if (w.shadow && !w.lock_shadow) DrawShadow(g, w);
  MouseShow(g);
}

void SwitchWin(Gui& g, std::string_view name) {
  const std::string wanted(name);  // name may be the current name, which ExitWin clears
  ExitWin(g);
  EnterWin(g, wanted);
}

void RefreshWin(Gui& g) {
  if (g.state.current_slot < 1) return;
  SwitchWin(g, g.state.current_name.view());
  DrawMarks(g);
}

int FindWin(Gui& g, std::string_view name) {
  return FindSlot(g, name, std::min(g.windows.high_water, kWinSlots));
}

void KillWin(Gui& g, std::string_view name_in) {
  const std::string name(name_in);
  const int slot = FindWin(g, name);
  if (slot < 0) {
    SetOutputToScreen(g);
    SetColors(g, kWhite, kBlack);
    WriteLine(g);
    ListWindowNames(g, /*used_only=*/true, /*one_per_line=*/false);
    WFatal(g, "Tried to kill a non-existant window " + Quoted(name));
  }
  GuiState& s = g.state;
  const bool current = slot == s.current_slot;
  // A window in the background is killed without disturbing the current one.
  if (!current) PushWinState(g);
  MouseHide(g);
  // The desktop colours are set in the state only: a setter would also store them in the record
  // of the current window, which keeps its own colours when a background window goes.
  s.fore = s.desk_fore;
  s.back = s.desk_back;
  s.text_attr = MapAttr(g, s.desk_fore, s.desk_back & 7);
  SetOutputToScreen(g);
  WinRecord* w = g.windows.slots[static_cast<size_t>(slot - 1)];
  WRestoreRegion(g, w->x1, w->y1, w->x2, w->y2, w->saved);
  FreeRegion(g, w->saved);
  if (w->shadow) RemoveShadow(g, *w);
  g.windows.slots[static_cast<size_t>(slot - 1)] = g.windows.free_record;
  DeleteWinRecord(g, w);
  if (current) {
    s.current_slot = -1;
    s.current_name.clear();
  } else {
    PopWinState(g);
  }
  MouseShow(g);
}

}  // namespace gui
