// The fatal-error paths of the library and its closing.
#include <string>

#include "gui/dialogs/dialogs.h"
#include "gui/gui.h"
#include "gui/screen/cells.h"

namespace gui {

void WFatal(Gui& g, std::string_view message) {
  SetOutputToScreen(g);
  SetColors(g, kWhite, kBlack);
  WriteText(g, message);
  g.pc.dos().Exit(1);
}

void FileTextError(Gui& g, std::string_view message) {
  const std::string text(message);
  if (g.initialised) {
    // The alert waits for the user; then the library is closed and the program ends.
    DoAlert(g, "[4][FileText Error:||" + text + "|Program Killed.][UT-OH]");
    CloseGui(g);
    g.pc.dos().Exit(2);
  }
  // Before InitGui there is no screen to show an alert on: the message is written plainly.
  CloseGui(g);
  SetOutputToScreen(g);
  SetColors(g, kWhite, kBlack);
  WriteLine(g, "FileText Error: " + text);
  WriteLine(g, "Program Killed.");
  g.pc.dos().Exit(2);
}

void CloseGui(Gui& g) {
  GuiState& s = g.state;
  for (int slot = 1; slot <= kWinSlots; ++slot) {
    if (!g.windows.is_free(slot)) KillWin(g, g.windows.at(slot).name.str());
  }
  StatusLine(g, "", 0, 0);
  HintLine(g, "", 0, 0);
  CursorOn(g);
  if (s.options.mouse) MouseHide(g);
  pc::BiosVideo& video = g.pc.video();
  if (s.options.keep_screen) {
    video.SetCursorPos(s.start_cursor_row, s.start_cursor_col);
    s.text_attr = s.start_attr;
    return;
  }
  CursorOn(g);
  // The 43/50-row font keeps the mode number, but it is not the screen the program started
  // on: setting the start mode again brings the 25 rows back.
  if (video.mode() != s.start_video_mode || g.pc.video_memory().rows() > 25) {
    s.text_attr = s.start_attr;
    video.SetMode(s.start_video_mode);
  } else {
    const int rows = cells::Rows(g);
    cells::Fill(g, 1, rows - 3, cells::Cols(g), rows, cells::kBlank, s.start_attr);
  }
}

}  // namespace gui
