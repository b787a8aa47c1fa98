// Viewing, editing and resetting the two bus times, and writing the file back.
#include <cstdio>
#include <string>

#include "dwellset/session.h"
#include "gui/dialogs/dialogs.h"
#include "gui/resource/resource.h"
#include "gui/resource/text_utils.h"

namespace dwellset {

namespace {

constexpr int kYes = 1;  // the first button of the confirmations
constexpr char kCurrent[] = "[2]Current Settings";
constexpr char kNew[] = "[2]New Settings";
constexpr char kNote[] = "[2]Note:";

std::string Ns(uint8_t count) { return std::to_string(NsFromCount(count)); }

// One time in nanoseconds from the input field at (column, row) of the current window.
uint8_t EnterTime(Session& s, const char* prompt, int column, int row, uint8_t current) {
  gui::StatusLine(s.g, gui::GetText(s.g, prompt), gui::kWhite, gui::kBlue);
  gui::GotoXY(s.g, column, row);
  // ESC ends the field (and gives 0), as in the file name field.
  gui::WOptions(s.g, "READESC");
  gui::CursorOn(s.g);
  const long ns = gui::InputNumber(s.g, 7, gui::kBlue, gui::kLightGray, NsFromCount(current));
  gui::CursorOff(s.g);
  gui::WOptions(s.g, "NOREADESC");
  return CountFromNs(ns);
}

}  // namespace

void WriteNs(Session& s, uint8_t count) {
  gui::Gui& g = s.g;
  const int fore = g.state.fore;
  char value[16];
  std::snprintf(value, sizeof value, "%6ld", NsFromCount(count));
  gui::SetFore(g, gui::kLightGray);
  gui::WriteText(g, value);
  // The unit in the window's own text colour: cyan on the cyan windows would hide it.
  gui::SetFore(g, fore);
  gui::WriteText(g, "  NS");
}

void WriteBusTimes(Session& s) {
  gui::WriteText(s.g, "  Bus On Time = ");
  WriteNs(s, s.image.bus_on());
  gui::WriteText(s.g, "    Bus Off Time = ");
  WriteNs(s, s.image.bus_off());
}

void ShowBusTimes(Session& s) {
  gui::Gui& g = s.g;
  const int mc = gui::MidCol(g), mr = gui::MidRow(g);
  const char* name = "[5]Current Settings|Press Any Key";
  gui::MakeWin(g, mc - 30, mr - 2, mc + 30, mr + 2, gui::kBlue, gui::kCyan, gui::kBlue, gui::kCyan,
               name);
  gui::WriteLine(g);
  WriteBusTimes(s);
  gui::StatusLine(g, " ", gui::kWhite, gui::kBlue);
  gui::WReadKey(g);
  gui::KillWin(g, name);
}

void EditBusTimes(Session& s) {
  gui::Gui& g = s.g;
  const int mc = gui::MidCol(g), mr = gui::MidRow(g);
  gui::WOptions(g, "NOSHADOW");
  gui::MakeWin(g, mc - 30, mr - 9, mc + 30, mr - 5, gui::kBlue, gui::kCyan, gui::kBlue, gui::kCyan,
               kCurrent);
  gui::WriteLine(g);
  WriteBusTimes(s);
  gui::WOptions(g, "NOACTIVE");
  gui::MakeWin(g, mc - 30, mr - 3, mc + 30, mr + 1, gui::kBlue, gui::kCyan, gui::kWhite, gui::kCyan,
               kNew);
  gui::MakeWin(g, mc - 35, mr + 3, mc + 35, mr + 10, gui::kCyan, gui::kBlue, gui::kWhite,
               gui::kBlue, kNote);
  gui::WriteLine(g);
  for (int i = 1; i <= 4; ++i) {
    gui::CenterLine(g, gui::GetText(g, "msg 1 line " + std::to_string(i)));
  }
  for (;;) {
    gui::ExitWin(g);  // the library enters a window only from none
    gui::EnterWin(g, kNew);
    gui::ClearArea(g);
    gui::WriteLine(g);
    gui::WriteText(g, "  Bus On Time = ");
    const int on_column = gui::WhereX(g);
    const int row = gui::WhereY(g);
    gui::WriteText(g, "        NS    Bus Off Time = ");
    const int off_column = gui::WhereX(g);
    WriteNs(s, s.image.bus_off());
    const uint8_t on = EnterTime(s, "enter bus on time", on_column, row, s.image.bus_on());
    const uint8_t off = EnterTime(s, "enter bus off time", off_column, row, s.image.bus_off());
    gui::StatusLine(g, " ", gui::kWhite, gui::kBlue);
    std::string dialog = gui::ReplaceAll(gui::GetDialog(g, "new times"), "$on", Ns(on));
    dialog = gui::ReplaceAll(dialog, "$off", Ns(off));
    if (gui::DoDialog(g, dialog) == kYes) {
      s.image.SetBusTimes(on, off);
      break;
    }
  }
  gui::KillWin(g, kCurrent);
  gui::KillWin(g, kNew);
  gui::KillWin(g, kNote);
  gui::WOptions(g, "ACTIVE, SHADOW");
}

void RestoreBusDefaults(Session& s) {
  if (gui::DoDialog(s.g, gui::GetDialog(s.g, "restore defaults?")) == kYes) {
    s.image.SetBusTimes(kDefaultBusOn, kDefaultBusOff);
  }
}

void WriteDriverFile(Session& s) {
  gui::Gui& g = s.g;
  gui::StatusLine(g, " ", gui::kWhite, gui::kBlue);
  if (gui::DoDialog(g, FileDialog(s, gui::GetDialog(g, "write?"))) != kYes) return;
  gui::StatusLine(g, FileText(s, gui::GetText(g, "writing out file")), gui::kWhite, gui::kBlue);
  // The new contents replace the file in one step; when that fails the old file is whole and the
  // edited bytes are still here, so the user is told and can try again.
  if (const uint16_t error = s.image.Write(g.pc.dos(), s.file_name); error != 0) {
    const std::string text = FileDialog(s, gui::GetDialog(g, "write failed"));
    gui::DoAlert(g, gui::ReplaceAll(text, "$error", std::to_string(error)));
  }
  gui::StatusLine(g, " ", gui::kWhite, gui::kBlue);
}

}  // namespace dwellset
