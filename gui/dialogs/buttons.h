// Dialog buttons: the seven drawing styles and the cells a click may land on.
#pragma once
#include <cstdint>
#include <string>

namespace gui {

class Gui;

struct ButtonRecord {
  int style = 1;   // 1..7
  int column = 1;  // inside the dialog's interior
  int row = 1;
  int fore = 0;  // normal colours
  int back = 7;
  std::string caption;  // at most 80 characters
};

// Draws the button in style with fore/back; dialog_back is the dialog's background (shadows
// and edges are black on it).
void DrawButton(Gui& g, const ButtonRecord& b, int style, int fore, int back, int dialog_back);
// True when the interior cell (column, row) lies on a button drawn in its own style
// (styles 4 and 6 cannot be clicked).
bool ButtonHit(const ButtonRecord& b, int column, int row);

}  // namespace gui
