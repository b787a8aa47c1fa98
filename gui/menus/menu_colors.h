// Colours shared by the menu forms: the window's own colours and the highlight bar.
#pragma once
#include <cstdint>

namespace gui {

class Gui;

struct MenuColors {
  uint8_t normal = 0x07;
  uint8_t bar = 0x70;
};

enum class MenuForm { kGrid, kScroll };

// The bar is MLFORE on MLBACK; on a black-on-grey menu with a white MLBACK (which would not
// show) the grid uses WHITE on MLFORE and the scrolling list MLFORE on BLACK.
MenuColors CurrentMenuColors(const Gui& g, MenuForm form);

}  // namespace gui
