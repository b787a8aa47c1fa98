// The control panel on F9: mouse and keyboard settings, key recording and playback, and the
// about box. The options and the current window are put back when it closes; recording and
// playback start only then.
#include <algorithm>
#include <string>
#include <vector>

#include "gui/dialogs/dialogs.h"
#include "gui/gui.h"
#include "gui/input/input.h"
#include "gui/menus/menus.h"
#include "gui/panel/panel.h"

namespace gui {

namespace {

constexpr std::string_view kPanel = "Control Panel";
constexpr std::string_view kNoWindow = "<<<NONE>>>";
constexpr std::string_view kAbout =
    "[10][VX-GUI Text-Mode Window Library|Release 2.1||Windows, menus, dialogs, mouse,|"
    "key recording and help.][OK]";

// The choices of the keyboard screen that take effect when the panel closes.
struct KeyChoices {
  bool record = false;
  bool play = false;
};

void BackToPanel(Gui& g) {
  ExitWin(g);
  EnterWin(g, kPanel);
}

int SubMenu(Gui& g, int x1, int y1, int x2, int y2, std::string_view title,
            const std::vector<std::string>& items, std::string_view keys, int& choice) {
  MakeWin(g, x1, y1, x2, y2, 0, 15, 1, 15, title);
  MenuPick(g, items, static_cast<int>(items.size()), 1, static_cast<int>(items.size()), keys,
           choice);
  return choice;
}

void MouseScreen(Gui& g) {
  const std::vector<std::string> items = {" Single Clicks  ", " Double Clicks  ",
                                          " Turn Mouse On  ", " Turn Mouse Off "};
  const int mc = MidCol(g), mr = MidRow(g);
  int choice = 1;
  for (;;) {
    WinFootLine(g, "Select the Mouse Controls.|<ESC>=Exit", 15, 1);
    GotoXY(g, 1, 6);
    WriteLine(g, g.state.options.mouse ? " Mouse  =  On  " : " Mouse  =  Off ");
    WriteLine(g, g.state.options.mclicks == 1 ? " Clicks =  1   " : " Clicks =  2   ");
    SubMenu(g, mc - 12, mr - 3, mc + 12, mr + 2, " Mouse Control ", items, "1", choice);
    static constexpr std::string_view kApply[] = {"MCLICKS=1", "MCLICKS=2", "MOUSE", "NOMOUSE"};
    if (choice >= 1 && choice <= 4) WOptions(g, kApply[choice - 1]);
    KillWin(g, " Mouse Control ");
    BackToPanel(g);
    if (choice == -1) return;
  }
}

void KeyboardScreen(Gui& g, KeyChoices& keys) {
  const std::vector<std::string> items = {" Single Hits ", " Double Hits ", " Record Keys ",
                                          "  Play Keys  ", " Play  Delay ", "  Keys File  "};
  const int mc = MidCol(g), mr = MidRow(g);
  Gui::KeyRecording& rec = g.keys;
  int choice = 1;
  for (;;) {
    WinFootLine(g, "Select the Keyboard Options.|<ESC>=Exit", 15, 1);
    GotoXY(g, 1, 6);
    WriteLine(g, g.state.options.khits == 1 ? " Key Hits  =  1   " : " Key Hits  =  2   ");
    WriteLine(g, keys.record ? " Record    =  On  " : " Record    =  Off ");
    WriteLine(g, keys.play ? " Play      =  On  " : " Play      =  Off ");
    std::string delay = std::to_string(rec.delay_ms);
    if (delay.size() < 5) delay.insert(0, 5 - delay.size(), ' ');
    WriteLine(g, " Play Delay= " + delay);
    WriteLine(g, " Keys File = ");
    WriteLine(g, rec.file_name.view());
    SubMenu(g, mc - 10, mr - 3, mc + 11, mr + 4, " Keyboard ", items, "1", choice);
    switch (choice) {
      case 1:
        WOptions(g, "KHITS=1");
        break;
      case 2:
        WOptions(g, "KHITS=2");
        break;
      case 3:
        keys.record = !keys.record;
        keys.play = false;
        break;
      case 4:
        keys.play = !keys.play;
        keys.record = false;
        break;
      case 5: {
        SwitchWin(g, kPanel);
        WinFootLine(g, "Enter Keyboard Delay in Milliseconds.", 15, 1);
        GotoXY(g, 14, 9);
        CursorOn(g);
        // ESC, Tab and Ctrl-O (-1, -2, -3) leave the delay as it was: taken as a 16-bit delay
        // they would stand for a pause of about 65 seconds after every played key.
        const long typed = InputNumber(g, 5, 15, 0, rec.delay_ms);
        if (typed >= 0) rec.delay_ms = static_cast<uint32_t>(std::min(typed, 65535L));
        CursorOff(g);
        SwitchWin(g, " Keyboard ");
        break;
      }
      case 6: {
        SwitchWin(g, kPanel);
        WinFootLine(g, "Enter The Filename of the Keys to Load.", 15, 1);
        GotoXY(g, 2, 13);
        CursorOn(g);
        // ESC (with READESC) and an empty name leave the name as it was, as ESC leaves the
        // delay: the ESC character or no name at all, taken as the keys file's name, would end
        // the program at the next recording.
        const std::string typed = InputText(g, 57, 15, 0, rec.file_name.view());
        if (!typed.empty() && typed[0] != ascii::kEsc) rec.file_name = typed;
        CursorOff(g);
        SwitchWin(g, " Keyboard ");
        break;
      }
      default:
        break;
    }
    KillWin(g, " Keyboard ");
    BackToPanel(g);
    ClearArea(g);
    if (choice == -1) return;
  }
}

}  // namespace

void ControlPanel(Gui& g) {
  // The panel cannot open itself again; recording and playback stop while it is open.
  SetHotKey(g, 9, nullptr, "");
  StopRecordingAndPlayback(g);
  KeyChoices keys;

  // Leave the current window and remember the options the panel changes.
  MouseHide(g);
  const std::string window =
      g.state.current_slot >= 1 ? g.state.current_name.str() : std::string(kNoWindow);
  ExitWin(g);
  const GuiOptions before = g.state.options;
  const bool cursor = g.state.cursor_visible;
  CursorOff(g);

  // The panel's own window, in its own options.
  WOptions(g, EarlierRelease(g) ? "NOSHADOW,NOCONTROL,NOACTIVE,BORDER=1,NOEVENTS"
                                : "NOCONTROL,NOACTIVE,BORDER=1,NOEVENTS,SHADOW,LOCKSHADOW");
  const int mc = MidCol(g), mr = MidRow(g);
  MakeWin(g, mc - 30, mr - 7, mc + 30, mr + 9, 0, 15, 15, 15, kPanel);

  // The category menu, until ESC; the highlighted category stays between rounds.
  const std::vector<std::string> categories = {"  Program Controls   ", " Mouse Configuration ",
                                               "  Keyboard Control   ", "   Screen Options    ",
                                               "       About...      "};
  int category = 1;
  for (;;) {
    WinFootLine(g, "Select The Control Panel Category.|<ESC>=Exit", 15, 1);
    ExitWin(g);
    WOptions(g, "NOSHADOW,NOACTIVE,ESC,BORDER=1");
    MakeWin(g, mc - 14, mr - 3, mc + 15, mr + 3, 0, 15, 1, 15, " Options ");
    WriteText(g, " ");
    MenuPick(g, categories, 5, 1, 5, "PMKSA", category);
    const int chosen = category;
    KillWin(g, " Options ");
    EnterWin(g, kPanel);
    if (chosen == -1) break;
    switch (chosen) {
      case 1:
        DoDialog(g, "[1][This Program Has No Local Controls.][OK]");
        break;
      case 2:
        MouseScreen(g);
        break;
      case 3:
        KeyboardScreen(g, keys);
        break;
      case 4:
        DoDialog(g, "[1][This Program Has No Screen Controls.][OK]");
        break;
      case 5:
        DoDialog(g, kAbout);
        break;
      default:
        break;
    }
    BackToPanel(g);
    ClearArea(g);
    category = chosen;
  }

  // Close the panel and put the options back.
  KillWin(g, kPanel);
  if (!before.shadow) WOptions(g, "NOSHADOW");
  if (!before.lock_shadow) WOptions(g, "NOLOCKSHADOW");
  if (!before.no_active) WOptions(g, "ACTIVE");
  if (before.no_esc) WOptions(g, "NOESC");
  if (before.events) WOptions(g, "EVENTS");
  if (cursor) CursorOn(g);
  WOptions(g, "BORDER=" + std::to_string(before.border));
  if (window != kNoWindow) SwitchWin(g, window);
  WOptions(g, "CONTROL");

  // Recording or playback as chosen, now that the panel is closed.
  if (keys.record) StartRecording(g);
  if (keys.play) StartPlayback(g);
  MouseRelease(g);
  SetHotKey(
      g, 9, [&g] { ControlPanel(g); }, "Control Panel");
}

void HelpKey(Gui& g) {
  const auto procedure = g.state.help_procedure;
  if (procedure) procedure();
}

}  // namespace gui
