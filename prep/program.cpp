// Start-up, the about box and the end of the program.
#include "prep/program.h"

#include <string>

#include "gui/dialogs/dialogs.h"
#include "gui/input/input.h"
#include "gui/panel/panel.h"
#include "gui/resource/resource.h"
#include "gui/resource/text_utils.h"
#include "prep/command_line.h"
#include "prep/option_menus.h"
#include "prep/prep.h"
#include "prep/prompts.h"
#include "prep/session.h"
#include "prep/stack_monitor.h"

namespace prep {
namespace {

constexpr char kDeskPattern[] = "\xB1";
constexpr int kStartButton = 1;
constexpr int kFormattedExitHelp = 7;
constexpr int kCompScanExitHelp = 13;

// The about box: the program, its version and date, and three lines on what it does.
constexpr char kAboutBox[] =
    "[10][ZAMPREP|Version 3.36.2|January 24, 1991||"
    "Formats SCSI disks and optical drives, sets|"
    "their parameters, scans them for bad blocks.|"
    "FORMAT, ERASE and write scans destroy data."
    "|][<RETURN>=Start |<ESC>=Exit ][1\\esc]";

constexpr char kMoFileAlert[] =
    "[1][Could not Access the File $file|Without this File, some operations|may not work "
    "Properly on Magneto|Optical Devices.][OK]";

// The frame styles of the menus: single lines (1) and double lines (2), with their junctions.
constexpr uint8_t kBorder1[] = {0xDA, 0xBF, 0xC0, 0xD9, 0xC4, 0xC4, 0xB3, 0xB3, 0x20, 0x20, 0xC3,
                                0xB4, 0xC1, 0xC2, 0xC6, 0xB5, 0xD0, 0xD2, 0xC4, 0xCD, 0xB3, 0xBA};
constexpr uint8_t kBorder2[] = {0xC9, 0xBB, 0xC8, 0xBC, 0xCD, 0xCD, 0xBA, 0xBA, 0x20, 0x20, 0xC7,
                                0xB6, 0xCF, 0xD1, 0xCC, 0xB9, 0xCA, 0xCB, 0xC4, 0xCD, 0xB3, 0xBA};

std::string Chars(const uint8_t (&bytes)[22]) {
  return std::string(reinterpret_cast<const char*>(bytes), sizeof(bytes));
}

void SetDialogColours(gui::Gui& g) {
  gui::CursorOff(g);
  if (!gui::MonoScreen(g)) {
    gui::WOptions(g, "GEMICOLOR=RED,GEMHBACK=GREEN,GEMNBACK=RED,GEMBUTTON=3");
  }
  gui::WOptions(g, "BORDER=10,GEMICOLOR=WHITE,GEMNBACK=BLUE,GEMNFORE=WHITE");
  gui::WOptions(g, "SHADOW,GEMFORE=YELLOW,GEMBACK=BLUE,GEMHBACK=CYAN,GEMBUTTON=5");
  gui::WOptions(g, "GEMHBUTTON=2");
  gui::WOptions(g, "BORDER=10");
}

// The restart after a format or a write-and-compare scan of a partitioned drive: the new
// layout is only seen by the driver when it starts again.
[[noreturn]] void RestartAfterChanges(Session& s) {
  gui::Gui& g = s.g;
  gui::WOptions(g, "READESC");
  SetHelpPage(s, s.drive_formatted ? kFormattedExitHelp : kCompScanExitHelp);
  gui::DoDialog(g,
                gui::GetDialog(g, s.drive_formatted ? "drive formatted exit" : "drive comp exit"));
  gui::WOptions(g, "NOREADESC");
  s.pc.WarmRestart();
}

}  // namespace

std::string FindMoFile(pc::Dos& dos) {
  if (gui::FileExists(dos, kMoFileName)) return kMoFileName;
  const std::string beside = dos.BesideProgram(kMoFileName);
  return gui::FileExists(dos, beside) ? beside : std::string();
}

void StartUp(Session& s, const CommandLine& command) {
  gui::Gui& g = s.g;
  gui::InitGui(g, kDeskPattern, gui::kBlack, gui::kBlue, command.start_options);
  HelpOn(s);
  gui::CursorOff(g);
  gui::LoadMenuFile(g, s.pc.dos().BesideProgram("ZAMPREP.MNU"));
  gui::TitleLine(g, gui::ReplaceAll(gui::GetText(g, "program title"), "$vers", kVersion),
                 gui::kBlue, gui::kCyan);
  s.units.Clear();
  gui::StatusLine(g, gui::GetText(g, "scanning message"), gui::kWhite, gui::kBlue);
  gui::HintLine(g, "", gui::kWhite, gui::kBlue);
  ShowBeforeLongCall(s);  // a real unit that does not answer holds discovery for its timeout
  drive::ScanAdapters(s.pc, s.units);
  gui::StatusLine(g, " ", gui::kWhite, gui::kBlue);
  gui::InitHotKeys(g);
  drive::BuildDriveList(s.pc, s.units, s.drives);
  SetDialogColours(g);
}

void EndProgram(Session& s) {
  if (s.drive_formatted || s.comp_scan_done) RestartAfterChanges(s);
  gui::CloseGui(s.g);
  gui::CursorOn(s.g);
}

void Run(pc::Pc& machine) {
  StackMonitor monitor(machine);
  gui::Gui g(machine);
  Session s(g);
  const CommandLine command = ParseCommandLine(machine.dos().Arguments());
  s.keep_screen = command.keep_screen;
  s.debug_level = command.debug_level;
  g.help_file = machine.dos().BesideProgram(kHelpFile);
  StartUp(s, command);

  SetHelpPage(s, 1);
  const int answer = gui::DoDialog(g, kAboutBox);
  // ESC ends the program only when the screen is to be restored: under /KEEPSCREEN it opens
  // the menus as Start does. Kept as the program has always behaved: users of /KEEPSCREEN
  // leave through the Drives menu.
  if (answer == kStartButton || !s.keep_screen) {
    gui::SetBorder(g, 1, Chars(kBorder1));
    gui::SetBorder(g, 2, Chars(kBorder2));
    s.mo_file = FindMoFile(machine.dos());
    s.mo_file_exists = !s.mo_file.empty();
    if (!s.mo_file_exists) gui::DoAlert(g, gui::ReplaceAll(kMoFileAlert, "$file", kMoFileName));
    if (s.debug_level == 1) AddStackShow(s, monitor);
    DrivesMenu(s);
  }
  EndProgram(s);
}

}  // namespace prep
