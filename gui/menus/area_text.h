// Text written at a position of the output area (the current window's interior), clipped to
// the area so that menus, dialogs and fields never write over a frame or off the screen.
// The cursor does not move and nothing scrolls.
#pragma once
#include <cstdint>
#include <string_view>

namespace gui {

class Gui;

// x, y from 1 inside the output area; attr is a text attribute.
void AreaText(Gui& g, int x, int y, uint8_t attr, std::string_view text);
// The attribute for fore/back through the attribute map, the background cut to 0..7 as the
// colour setters do.
uint8_t ColorAttr(const Gui& g, int fore, int back);
// The screen column and row of the output area's cell (1, 1), less one (the frame corner of
// the current window).
int AreaLeft(const Gui& g);
int AreaTop(const Gui& g);

}  // namespace gui
