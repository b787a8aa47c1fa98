// The earlier release of the library, selected by an application at start
// (before InitGui) as a setting of the one library. It differs from the current
// release in these ways:
//   - no timed tasks: AddTask refuses every task and RunTasks runs none; with
//   CLOCK the clock
//     is redrawn by the key polls themselves;
//   - no bindable hot keys, no hot menu and no resident list: the key reader
//   itself handles
//     F1 (help viewer, unless NOHELP), F2 (control panel, unless NOCONTROL),
//     F10 (DragWin of the current window with MOVEABLE) and a left click on the
//     top-left screen cell (the control panel); F9 does nothing;
//   - one dialog at a time, "[0]DIALOG", made after "SHADOW,NOACTIVE", its
//   string cut at each
//     "]" in turn; no icon 10;
//   - the control panel's outer window without shadow
//   ("NOSHADOW,NOCONTROL,NOACTIVE,...");
//   - the options LOCKSHADOW/NOLOCKSHADOW and GEMHBUTTON=n, the start option
//   SUPER-REZ and the
//     "/S:" switch are not known; the start option NOHELP is;
//   - ShowResourceMenu runs a menu of the resource file under a title prefix.
// PickField is not used by the applications of this release; it is left as it
// is.
#pragma once
#include <cstdint>
#include <string_view>

#include "gui/dialogs/dialog_string.h"

namespace gui {

class Gui;

enum class Release { kCurrent, kEarlier };

// The library's record of the selected release and what the earlier one keeps
// for itself.
struct ReleaseState {
  Release release = Release::kCurrent;
  bool help_open = false;    // the help viewer is showing (F1 does not open it again)
  bool dragging = false;     // F10's drag is going on (F10 inside it does not start another)
  int32_t clock_shown = -1;  // the second of the day the clock showed last
};

// Selects the release; call it right after making the Gui, before InitGui.
void SelectRelease(Gui& g, Release release);
bool EarlierRelease(const Gui& g);

// Earlier release: the built-in function keys. Answers true when the key acted
// (the reader then goes on waiting); a key that does nothing here is handed on
// like any other key.
bool BuiltInFunctionKey(Gui& g, uint8_t scan_code);
// Earlier release: a left click on the top-left screen cell. Opens the control
// panel, under the same rule as F2.
void TopLeftClick(Gui& g);
// Earlier release: the work of one input poll (the clock redraw).
void ReleasePoll(Gui& g);

// The dialog string cut at each "]" in turn: icon, text, buttons, and the hot
// keys when a fourth "]" follows (else "12345"). As in the current parser,
// parts beyond the design's limits are cut, a dialog without buttons gets "OK",
// and the hot keys are cut to the buttons there are, so that no key can name a
// button that does not exist.
DialogParse CutDialogString(std::string_view text);

// Runs the resource menu `key` with ShowMenu at (x, y), titled prefix + key.
// The section's FORE/BACK are used unless colours are given (-1: not given; a
// section without them shows black on light grey); its MESG goes on the status
// line in white on blue. The window stays open (the caller kills prefix + key).
// Answers the chosen item or -1.
int ShowResourceMenu(Gui& g, std::string_view key, std::string_view prefix, int x, int y,
                     int fore = -1, int back = -1);

}  // namespace gui
