// vxdemo, second part: menus and option fields, dialogs with every icon and button style,
// input fields, the list viewer, the help viewer (F1) and the control panel (F9). Its texts
// come from the resource file VXDEMO.MNU and the help file VXDEMO.HLP beside the program.
#include <string>
#include <vector>

#include "gui/dialogs/dialogs.h"
#include "gui/gui.h"
#include "gui/input/input.h"
#include "gui/menus/menus.h"
#include "gui/panel/panel.h"
#include "gui/resource/resource.h"
#include "gui/resource/text_utils.h"

namespace vxdemo {

namespace {

using namespace gui;

constexpr const char* kResourceFile = "VXDEMO.MNU";
constexpr const char* kHelpFile = "VXDEMO.HLP";
constexpr const char* kStatus = "F1=Help  F9=Control Panel  F10=Hot keys|Esc=back";

// Indexed directly by icon number, hence the blank entry 0. Icons 7, 8 and 9 share the name
// "drive". The loop in Icons runs to 10, so a change in length must be made in both places.
const char* const kIconNames[] = {"",          "exclamation", "question", "stop sign",
                                  "tombstone", "switch",      "diskette", "drive",
                                  "drive",     "drive",       "logo"};

void Icons(Gui& g) {
  for (int icon = 1; icon <= 10; ++icon) {
    // "$name" first: "$n" is the start of it.
    std::string dialog = ReplaceAll(GetDialog(g, "icon"), "$name", kIconNames[icon]);
    // In the other order icon 3 would turn "$name" into "3ame".
    dialog = ReplaceAll(dialog, "$n", std::to_string(icon));
    // Button 2 ends the series early; any other result goes on to the next icon.
    if (DoDialog(g, dialog) == 2) return;
  }
}

void ButtonStyles(Gui& g) {
  for (int style = 1; style <= 7; ++style) {
    const std::string text = "[5][Button style " + std::to_string(style) +
                             "|Tab moves the focus, Enter chooses.][First|Second|Stop]";
    // The same number is passed for both style arguments, so the two vary together from 1 to 7.
    // The result counts buttons from 1, which makes 3 the "Stop" button.
    const int chosen = DialogBox(g, 0, 0, kLightGray, kBlue, kBlack, kBlack, kCyan, kWhite, kBlue,
                                 style, style, text);
    if (chosen == 3) return;
  }
}

void Fields(Gui& g) {
  // Paired with PopWinState below, after the window is killed. A return added in between would
  // leave the saved state on the stack.
  PushWinState(g);
  WOptions(g, "SHADOW");
  MakeWin(g, 15, 7, 65, 15, kBlack, kLightGray, kBlue, kLightGray, "[2]Input fields");
  WriteLine(g, " " + GetText(g, "fields title"));
  GotoXY(g, 2, 3);
  WriteText(g, "Name:   ");
  GotoXY(g, 2, 5);
  WriteText(g, "Number: ");
  // Both labels start at column 2 and are padded to 8 characters, so the input fields begin at
  // column 10.
  GotoXY(g, 10, 3);
  // RunDemo switched the cursor off for the whole demo; it is shown only while the two fields are
  // being edited.
  CursorOn(g);
  const std::string name = InputText(g, 30, kWhite, kBlue, "Zodezi");
  GotoXY(g, 10, 5);
  const long number = InputNumber(g, 6, kWhite, kBlue, 42);
  CursorOff(g);
  KillWin(g, "[2]Input fields");
  PopWinState(g);
  std::string result = ReplaceAll(GetText(g, "fields result"), "$name", name);
  result = ReplaceAll(result, "$number", std::to_string(number));
  // Dialog strings separate their lines with "|", so each CR LF pair in the resource text is
  // converted: "a\r\nb" becomes "a|b".
  DoAlert(g, "[1][" + ReplaceAll(result, "\r\n", "|") + "][OK]");
}

void OptionField(Gui& g) {
  // All names are padded to seven characters, the length of "Magenta", so each choice fills the
  // same cells of the field.
  const std::vector<std::string> colours = {"Black  ", "Blue   ", "Green  ", "Cyan   ",
                                            "Red    ", "Magenta", "Brown  ", "Grey   "};
  PushWinState(g);
  MakeWin(g, 20, 8, 60, 12, kBlack, kLightGray, kBlue, kLightGray, "[2]Option field");
  WriteLine(g, " Space opens the list, arrows step.");
  GotoXY(g, 3, 2);
  WriteText(g, "Colour: ");
  // Choices count from 1, so the field starts on "Blue". PickField changes this variable in place,
  // and a value below 1 afterwards means there is nothing to report.
  int current = 2;
  PickField(g, current, colours, static_cast<int>(colours.size()), kWhite, kBlue);
  KillWin(g, "[2]Option field");
  PopWinState(g);
  if (current >= 1) DoAlert(g, "[2][You chose " + colours[current - 1] + "][OK]");
}

void LongMenu(Gui& g) {
  std::vector<std::string> items;
  for (int i = 1; i <= 30; ++i)
    items.push_back("Unit " + std::string(i < 10 ? "0" : "") + std::to_string(i));
  // The 30 must match the number of items built above. One column of 8 rows cannot hold them all,
  // so the list has to scroll.
  const int chosen = PopMenu(g, items, 30, 1, 8, "", 50, 6, kWhite, kMagenta, "[2]Units");
  if (chosen >= 1) DoAlert(g, "[7][You chose " + items[chosen - 1] + "][OK]");
}

void Viewer(Gui& g) {
  std::vector<std::string> lines;
  for (int i = 1; i <= 60; ++i) {
    lines.push_back("Line " + std::to_string(i) + ": arrows, PgUp/PgDn, Home/End and " +
                    "Ctrl-Left/Right scroll this list; Esc closes it.");
  }
  PushWinState(g);
  MakeWin(g, 5, 4, 75, 20, kLightGray, kBlack, kLightGreen, kBlack, "[2]List viewer");
  // The size 69 by 15 is the window's interior: 71 by 17 cells less the frame. The texts are 88 or
  // 89 characters long, so there is something to scroll sideways as well. The 60 must equal the
  // number of lines built above.
  ScrollView(g, lines, -1, 60, 69, 15);
  KillWin(g, "[2]List viewer");
  PopWinState(g);
}

}  // namespace

void RunInteraction(Gui& g) {
  // The resource file has to be loaded before GetMenu and the GetDialog and GetText calls of the
  // menu's actions, which take their texts from it.
  LoadMenuFile(g, g.pc.dos().BesideProgram(kResourceFile));
  g.help_file = g.pc.dos().BesideProgram(kHelpFile);
  // The handler keeps a reference to g and stays installed after this function returns; g is owned
  // by RunDemo and outlives this call.
  SetHelpProc(g, [&g] { HelpViewer(g); });
  InitHotKeys(g);
  std::vector<std::string> items;
  std::string keys, mesg;
  int count = 0, rows = 0, cols = 0, fore = kBlack, back = kCyan;
  // Fills the item list, keys, counts, colours and hint text that the loop below hands to PopMenu.
  GetMenu(g, "demo main", items, keys, count, rows, cols, fore, back, mesg);
  for (;;) {
    // Reset on every pass, so that help called from this menu starts at page 1 whatever the last
    // action left behind. The hint and status lines are redrawn for the same reason.
    g.help_page = 1;
    g.help_sub_page = 1;
    HintLine(g, mesg, kBlack, kCyan);
    StatusLine(g, kStatus, kWhite, kBlue);
    WOptions(g, "SHADOW");
    const int chosen = PopMenu(g, items, count, cols, rows, keys, 28, 6, fore, back, "[2]Part two");
    // The case numbers follow the order of the items in the "demo main" menu, so reordering that
    // resource means changing them too.
    switch (chosen) {
      case 1:
        Icons(g);
        break;
      case 2:
        ButtonStyles(g);
        break;
      case 3:
        Fields(g);
        break;
      case 4:
        OptionField(g);
        break;
      case 5:
        LongMenu(g);
        break;
      case 6:
        Viewer(g);
        break;
      case 7:
        HelpKey(g);
        break;
      case 8:
        ControlPanel(g);
        break;
      default:
        // Any result outside 1 to 8 ends this part, and RunDemo then starts again with its first
        // page.
        return;
    }
  }
}

}  // namespace vxdemo
