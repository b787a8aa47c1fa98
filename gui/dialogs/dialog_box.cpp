// Dialog boxes: sized to the text and buttons, centred, drawn in a window of their own
// ("[0]iDIALOG" and a running number, so dialogs nest), run until a button is chosen.
#include <algorithm>
#include <vector>

#include "gui/dialogs/buttons.h"
#include "gui/dialogs/dialog_string.h"
#include "gui/dialogs/dialogs.h"
#include "gui/dialogs/icons.h"
#include "gui/gui.h"
#include "gui/input/input.h"
#include "gui/menus/area_text.h"

namespace gui {

namespace {

constexpr uint32_t kFlashMs = 70;

struct Colors {
  int back, fore, normal_fore, normal_back, focus_fore, focus_back, normal_style, focus_style;
};

// All buttons are drawn in their normal look first and the focused one is drawn over it, which
// also resets the button that had the focus before. focus counts from 1 and must name an existing
// button.
void DrawButtons(Gui& g, const std::vector<ButtonRecord>& buttons, int focus, const Colors& c) {
  for (const ButtonRecord& b : buttons) DrawButton(g, b, b.style, b.fore, b.back, c.back);
  const ButtonRecord& f = buttons[static_cast<size_t>(focus - 1)];
  DrawButton(g, f, c.focus_style, c.focus_fore, c.focus_back, c.back);
}

// Runs the dialog until a button is chosen and answers its number, counted from 1; 0 stands for no
// choice yet. There must be at least one button.
int Run(Gui& g, const std::vector<ButtonRecord>& buttons, const std::string& hot_keys,
        const Colors& c) {
  const int m = static_cast<int>(buttons.size());
  const GuiOptions& o = g.state.options;
  int focus = 1;
  int drawn = 0;
  int chosen = 0;
  if (o.mouse) MouseRelease(g);
  while (chosen == 0) {
    // Buttons are redrawn only when the focus has moved. drawn starts at 0, which is no button, so
    // the first pass always draws.
    if (drawn != focus) {
      DrawButtons(g, buttons, focus, c);
      drawn = focus;
    }
    const InputEvent e = NextEvent(g, {KeyRules::kLibrary, false});
    if (!e.is_key()) {
      if (!e.left()) continue;
      for (int i = 1; i <= m; ++i) {
        // The event's position is turned into a cell of the window's interior, which is what the
        // button records hold.
        if (!ButtonHit(buttons[static_cast<size_t>(i - 1)], e.column - AreaLeft(g),
                       e.row - AreaTop(g))) {
          continue;
        }
        // With mclicks at 1 the first click chooses. Otherwise a click on another button only
        // moves the focus there, and a second click on it chooses. khits does the same for hot
        // keys below.
        if (o.mclicks == 1 || i == focus) {
          chosen = i;
        } else {
          focus = i;
        }
        break;
      }
      MouseRelease(g);
    } else if (e.key == ascii::kEnter) {
      chosen = focus;
    } else if (e.key == ascii::kTab) {
      // The focus wraps round: with three buttons, Tab or Right on 3 goes to 1, and Shift-Tab or
      // Left on 1 goes to 3.
      focus = focus == m ? 1 : focus + 1;
    } else if (e.extended()) {
      if (e.scan == scan::kRight) {
        focus = focus == m ? 1 : focus + 1;
      } else if ((e.scan == scan::kShiftTab || e.scan == scan::kLeft) && m >= 2) {
        focus = focus == 1 ? m : focus - 1;
      }
    } else if (const size_t at = hot_keys.find(static_cast<char>(e.key)); at != std::string::npos) {
      // A key's place in hot_keys is its button: with "YN", N is at index 1 and means button 2.
      // The comparison is exact, so "n" does not match. ParseDialogString cuts the keys to the
      // number of buttons, which keeps the index below in range.
      const int button = static_cast<int>(at) + 1;
      if (o.khits == 1 || button == focus) {
        chosen = button;
      } else {
        focus = button;
      }
    } else if (m == 1) {
      // With a single button any other plain key closes the dialog too. Extended keys such as the
      // arrows were taken by a branch above and do not.
      chosen = 1;
    }
  }
  const ButtonRecord& b = buttons[static_cast<size_t>(chosen - 1)];
  // The chosen button blinks twice, 280 ms in all, and ends in the focused look.
  for (int flash = 0; flash < 2; ++flash) {
    DrawButton(g, b, b.style, b.fore, b.back, c.back);
    g.pc.DelayMs(kFlashMs);
    DrawButton(g, b, c.focus_style, c.focus_fore, c.focus_back, c.back);
    g.pc.DelayMs(kFlashMs);
  }
  return chosen;
}

}  // namespace

int DialogBox(Gui& g, int x, int y, int back, int icon_color, int fore, int normal_fore,
              int normal_back, int focus_fore, int focus_back, int normal_style, int focus_style,
              std::string_view dialog_string) {
  // Saves the window state that the calls below change. PopWinState at the end restores it, so the
  // two must stay paired on the way to the return.
  PushWinState(g);
  CursorOff(g);
  const bool earlier = EarlierRelease(g);
  const DialogParse parse =
      earlier ? CutDialogString(dialog_string) : ParseDialogString(dialog_string);
  if (parse.error == DialogParseError::kFormat) {
    WFatal(g, "WDoDialogBox: Improper Dialog input format: " + std::string(dialog_string));
  }
  if (parse.error == DialogParseError::kType) {
    WFatal(g, "WDoDialogBox: Improper Dialog Type: " + std::string(dialog_string));
  }
  const ParsedDialog& d = parse.dialog;
  const DialogIcon& icon = IconFor(earlier && d.icon == 10 ? 0 : d.icon);  // no logo there
  const int n = static_cast<int>(d.lines.size());
  size_t longest = 0;
  for (const auto& line : d.lines) longest = std::max(longest, line.size());
  const int text_width = icon.width + static_cast<int>(longest);
  int buttons_width = 0;
  // Each button takes its caption and 3 more columns, for its edges or shadow and the gap to the
  // next.
  for (const auto& caption : d.buttons) buttons_width += static_cast<int>(caption.size()) + 3;
  // The wider of text and button row decides. Two captions of 8 need 22 columns; with a text width
  // of 20 the box gets 26, and on an 80-column screen it starts at column 40 - 13 = 27.
  const int width = std::max(text_width, buttons_width) + 4;
  // Up to five lines share one height, with the buttons on interior rows 6 to 8. Longer texts push
  // both down: eight lines give height 12 and buttons on rows 9 to 11. The row computed below must
  // follow the same limit of 5.
  const int height = n > 5 ? n + 4 : 9;
  // A box wider or taller than the screen stays at its left or top edge: a centred position
  // of 0 or less would be taken as counted from the right or the bottom.
  if (x == 0) x = std::max(ScreenCols(g) / 2 - width / 2, 1);
  if (y == 0) y = std::max(ScreenRows(g) / 2 - height / 2, 1);

  // Counted up before the name is made, so a dialog opened over the first is "[0]iDIALOG2" and
  // each KillWin closes its own window.
  ++g.dialog_nesting;
  // The earlier release has one dialog at a time, under one name.
  const std::string name = earlier ? "[0]DIALOG" : "[0]iDIALOG" + std::to_string(g.dialog_nesting);
  ExitWin(g);
  WOptions(g, earlier ? "SHADOW,NOACTIVE" : "SHADOW");
  MakeWin(g, x, y, x + width, y + height, fore, back, fore, back, name);

  const uint8_t icon_attr = ColorAttr(g, icon_color, back);
  for (size_t r = 0; r < icon.rows.size(); ++r) {
    if (!icon.rows[r].empty()) AreaText(g, 1, static_cast<int>(r) + 1, icon_attr, icon.rows[r]);
  }
  const uint8_t text_attr = ColorAttr(g, fore, back);
  for (int i = 1; i <= n; ++i)
    AreaText(g, icon.width + 2, i, text_attr, d.lines[static_cast<size_t>(i - 1)]);

  std::vector<ButtonRecord> buttons;
  // Centres the button row: for width 26 and 22 columns of buttons, the first starts at 13 - 11 =
  // 2 and the second at 13.
  int column = width / 2 - buttons_width / 2;
  const int row = n > 5 ? n + 1 : 6;
  for (const auto& caption : d.buttons) {
    buttons.push_back({normal_style, column, row, normal_fore, normal_back, caption});
    column += static_cast<int>(caption.size()) + 3;
  }
  const Colors colors{back,       fore,       normal_fore,  normal_back,
                      focus_fore, focus_back, normal_style, focus_style};
  const int chosen = Run(g, buttons, d.hot_keys, colors);
  KillWin(g, name);
  --g.dialog_nesting;
  PopWinState(g);
  return chosen;
}

int DoDialog(Gui& g, std::string_view dialog_string) {
  const GuiOptions& o = g.state.options;
  return DialogBox(g, 0, 0, o.gem_back, o.gem_icolor, o.gem_fore, o.gem_nfore, o.gem_nback,
                   o.gem_hfore, o.gem_hback, o.gem_button, o.gem_hbutton, dialog_string);
}

void DoAlert(Gui& g, std::string_view dialog_string) { DoDialog(g, dialog_string); }

}  // namespace gui
