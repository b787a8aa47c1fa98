// The built-in pop-ups: the control panel (F9) and the help viewer (F1).
#pragma once

namespace gui {

class Gui;

void ControlPanel(Gui& g);
// Calls the help procedure set with SetHelpProc, when there is one.
void HelpKey(Gui& g);
// The help procedure that applications install: shows page HelpPage of HelpFile.
void HelpViewer(Gui& g);

}  // namespace gui
