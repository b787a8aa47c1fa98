// Saved screen rectangles and the state stack.
#include <algorithm>

#include "gui/gui.h"
#include "gui/screen/cells.h"
#include "gui/windows/heap_blocks.h"

namespace gui {

namespace {

size_t RegionBytes(int x1, int y1, int x2, int y2) {
  if (x2 < x1 || y2 < y1) return 0;
  return static_cast<size_t>(x2 - x1 + 1) * static_cast<size_t>(y2 - y1 + 1) * 2;
}

}  // namespace

// Cells of the rectangle outside the screen are kept as blanks and never written back, so a
// window partly or wholly off the screen saves and restores only what exists.
void WSaveRegion(Gui& g, int x1, int y1, int x2, int y2, uint8_t*& block) {
  const size_t bytes = RegionBytes(x1, y1, x2, y2);
  block = nullptr;
  if (bytes == 0) return;
  block = static_cast<uint8_t*>(g.pc.heap().Alloc(bytes));
  if (block == nullptr) WFatal(g, "WSaveRegion : Out of memory.");
  const int cols = cells::Cols(g);
  const int rows = cells::Rows(g);
  const int width = x2 - x1 + 1;
  const int c1 = std::max(x1, 1);
  const int c2 = std::min(x2, cols);
  uint8_t* out = block;
  for (int r = y1; r <= y2; ++r, out += static_cast<size_t>(width) * 2) {
    if (r < 1 || r > rows || c2 < c1) {
      for (int i = 0; i < width; ++i)
        out[2 * i] = cells::kBlank, out[2 * i + 1] = cells::kBlankAttr;
      continue;
    }
    for (int c = x1; c < c1; ++c)
      out[2 * (c - x1)] = cells::kBlank, out[2 * (c - x1) + 1] = cells::kBlankAttr;
    std::copy_n(cells::Cell(g, c1, r), static_cast<size_t>(c2 - c1 + 1) * 2, out + 2 * (c1 - x1));
    for (int c = c2 + 1; c <= x2; ++c)
      out[2 * (c - x1)] = cells::kBlank, out[2 * (c - x1) + 1] = cells::kBlankAttr;
  }
  if (g.memory_line) ShowMem(g);
}

void WRestoreRegion(Gui& g, int x1, int y1, int x2, int y2, const uint8_t* block) {
  if (block == nullptr || RegionBytes(x1, y1, x2, y2) == 0) return;
  MouseHide(g);
  const int width = x2 - x1 + 1;
  const int c1 = std::max(x1, 1);
  const int c2 = std::min(x2, cells::Cols(g));
  const int r1 = std::max(y1, 1);
  const int r2 = std::min(y2, cells::Rows(g));
  for (int r = r1; c1 <= c2 && r <= r2; ++r) {
    const uint8_t* in = block + (static_cast<size_t>(r - y1) * width + (c1 - x1)) * 2;
    std::copy_n(in, static_cast<size_t>(c2 - c1 + 1) * 2, cells::Cell(g, c1, r));
  }
  g.pc.video_memory().Touch();
  MouseShow(g);
}

void FreeRegion(Gui& g, uint8_t*& block) {
  g.pc.heap().Free(block);
  block = nullptr;
}

void PushWinState(Gui& g) {
  GuiState& s = g.state;
  s.pushed_attr = s.text_attr;
  s.pushed_cursor_x = WhereX(g);
  s.pushed_cursor_y = WhereY(g);
  void* block = HeapAllocOrDie(g, kStateBlockBytes);
  g.state_stack.push_back(StateBlock{s, block});
  if (g.memory_line) ShowMem(g);
}

void PopWinState(Gui& g) {
  // The first block is never filled: a pop without a push would copy an empty state over the
  // library's, so it changes nothing.
  if (g.state_stack.size() <= 1) return;
  GuiState& s = g.state;
  const int live_slot = s.current_slot;
  const NameText live_name = s.current_name;
  StateBlock top = std::move(g.state_stack.back());
  g.state_stack.pop_back();
  g.pc.heap().Free(top.heap_block);
  s = std::move(top.state);
  // A window that was current at the push and has been killed since (its slot free, or taken by
  // another window) cannot be current again.
  if (s.current_slot > 0 && (g.windows.is_free(s.current_slot) ||
                             !(g.windows.at(s.current_slot).name == s.current_name))) {
    s.current_slot = -1;
    s.current_name.clear();
    SetOutputToScreen(g);
  }

  if (s.current_slot > 0) {
    if (s.current_slot != live_slot) {
      // Leave the window that is current on the screen, then enter the restored one.
      const NameText wanted = s.current_name;
      const bool live_exists = live_slot > 0 && !g.windows.is_free(live_slot);
      s.current_slot = live_exists ? live_slot : -1;
      s.current_name = live_exists ? live_name : NameText();
      SwitchWin(g, wanted.view());
    } else {
      SetOutputToInterior(g, g.windows.at(s.current_slot));
    }
  }
  GotoXY(g, s.pushed_cursor_x, s.pushed_cursor_y);
  s.text_attr = s.pushed_attr;
  if (g.memory_line) ShowMem(g);
  if (s.cursor_visible) {
    CursorOn(g);
  } else {
    CursorOff(g);
  }
  if (s.pointer_visible) {
    MouseShow(g);
  } else {
    MouseHide(g);
  }
}

}  // namespace gui
