/*
 * Writes text straight into the cells of the current output area, clipping it to the area and the
 * screen, and converts between area and screen positions.
 */
#include "gui/menus/area_text.h"

#include "gui/gui.h"

namespace gui {

void AreaText(Gui& g, int x, int y, uint8_t attr, std::string_view text) {
  const OutputArea& a = g.state.area;
  // Screen rows count from 1 here: y1 = 5 and y = 1 give row 5, and Set takes row 4.
  const int row = a.y1 + y - 1;
  const int rows = std::min(a.y2, g.pc.video_memory().rows());
  if (row < a.y1 || row > rows) return;
  const int right = std::min(a.x2, pc::VideoMemory::kCols);
  MouseHide(g);
  auto& vm = g.pc.video_memory();
  for (size_t i = 0; i < text.size(); ++i) {
    const int col = a.x1 + x - 1 + static_cast<int>(i);
    if (col < a.x1) continue;
    if (col > right) break;
    vm.Set(row - 1, col - 1, static_cast<uint8_t>(text[i]), attr);
  }
  vm.Touch();
  MouseShow(g);
}

uint8_t ColorAttr(const Gui& g, int fore, int back) { return MapAttr(g, fore, back & 7); }

int AreaLeft(const Gui& g) { return g.state.area.x1 - 1; }
int AreaTop(const Gui& g) { return g.state.area.y1 - 1; }

}  // namespace gui
