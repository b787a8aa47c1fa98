// Dialog boxes described by a dialog string, and the one-line input fields.
#pragma once
#include <string>
#include <string_view>

namespace gui {

class Gui;

// The full form: x = 0 or y = 0 centres in that direction. Answers the button 1..m.
int DialogBox(Gui& g, int x, int y, int back, int icon_color, int fore, int normal_fore,
              int normal_back, int focus_fore, int focus_back, int normal_style, int focus_style,
              std::string_view dialog_string);
// Centred, in the dialog colours of the options.
int DoDialog(Gui& g, std::string_view dialog_string);
void DoAlert(Gui& g, std::string_view dialog_string);

// The edited text (trailing blanks removed), or the one character ESC.
std::string InputText(Gui& g, int width, int fore, int back, std::string_view initial);
// An integer, or -1 (ESC), -2 (Tab), -3 (Ctrl-O / Shift-Tab). initial -1 starts empty.
long InputNumber(Gui& g, int width, int fore, int back, long initial);

}  // namespace gui
