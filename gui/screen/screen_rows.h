// The two bottom screen rows that StatusLine and HintLine put back for an empty text.
#pragma once

namespace gui {

class Gui;

// Saves the last screen row and the row above it (80 cells each) into the state.
void SaveBottomRows(Gui& g);

}  // namespace gui
