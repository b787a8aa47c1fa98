// Start-up, the main menu and the end of the program.
#include <string>

#include "dwellset/command_line.h"
#include "dwellset/dwellset.h"
#include "dwellset/session.h"
#include "gui/dialogs/dialogs.h"
#include "gui/options/start_options.h"
#include "gui/resource/resource.h"
#include "gui/resource/text_utils.h"

namespace dwellset {

namespace {

constexpr char kMenuKey[] = "Main Menu";
// The "[2]" that MainMenu passes to ShowResourceMenu, followed by kMenuKey. The menu window is
// closed under this name, so the three must be changed together.
constexpr char kMenuWindow[] = "[2]Main Menu";
constexpr char kNotice[] = "[0]NOTICE";
constexpr uint8_t kDeskChar = 0xB1;

// The values are compared with the answer of ShowResourceMenu, so they follow the order of the
// menu's items. MainMenu also tests kEditTimes to kWriteFile as a range: an item that needs no
// file must stay outside 2..5.
enum MenuItem : int {
  kSelectFile = 1,
  kEditTimes = 2,
  kShowTimes = 3,
  kRestoreDefaults = 4,
  kWriteFile = 5,
  kLeave = 6,
};

void ShowNotice(Session& s) {
  gui::Gui& g = s.g;
  const int mc = gui::MidCol(g), mr = gui::MidRow(g);
  gui::MakeWin(g, mc - 27, mr - 1, mc + 28, mr + 2, gui::kBlack, gui::kWhite, gui::kRed,
               gui::kWhite, kNotice);
  gui::CenterLine(g, gui::GetText(g, "notice line 1"));
  gui::CenterText(g, gui::GetText(g, "notice line 2"));
  gui::CursorOff(g);
  // The notice goes by time, not by key: it stands for one second and is then removed.
  g.pc.DelayMs(1000);
  gui::KillWin(g, kNotice);
}

// No room on the heap for the image: the run time's heap error, on the screen and as the exit code.
[[noreturn]] void OutOfMemory(gui::Gui& g) {
  constexpr uint8_t kHeapOverflow = 203;
  gui::CloseGui(g);
  gui::SetOutputToScreen(g);
  gui::SetColors(g, gui::kWhite, gui::kBlack);
  gui::WriteLine(g, "Runtime error 203: not enough memory for the driver file image.");
  g.pc.dos().Exit(kHeapOverflow);
}

void SetDialogColours(gui::Gui& g) {
  if (!g.state.options.bw)
    gui::WOptions(g, "GEMICOLOR=RED,GEMHBACK=GREEN,GEMNBACK=RED,GEMBUTTON=3");
  gui::WOptions(g, "BORDER=10,GEMICOLOR=WHITE,GEMNBACK=BLUE,GEMNFORE=WHITE");
  gui::WOptions(g, "SHADOW,GEMFORE=YELLOW,GEMBACK=BLUE,GEMHBACK=CYAN,GEMBUTTON=6");
  gui::WOptions(g, "BORDER=10,SHADOW");
}

void MainMenu(Session& s) {
  gui::Gui& g = s.g;
  for (;;) {
    gui::WOptions(g, "BORDER=10,SHADOW");
    gui::CursorOff(g);
    const int choice = gui::ShowResourceMenu(g, kMenuKey, "[2]", 5, 5);
    // Choices 2 to 5 work on the image's bytes. Selecting a file (1), leaving (6) and -1 lie
    // outside the range, so they work without a file.
    const bool needs_file = choice >= kEditTimes && choice <= kWriteFile;
    if (needs_file && !s.image.active()) {
      gui::DoAlert(g, gui::GetDialog(g, "no active file"));
    } else if (choice == kSelectFile) {
      SelectDriverFile(s);
    } else if (choice == kEditTimes) {
      EditBusTimes(s);
    } else if (choice == kShowTimes) {
      ShowBusTimes(s);
    } else if (choice == kRestoreDefaults) {
      RestoreBusDefaults(s);
    } else if (choice == kWriteFile) {
      WriteDriverFile(s);
    }
    // The menu window is still open while the chosen operation runs, and each round opens a new
    // one. Closing it before the test below also removes it on the way out.
    gui::KillWin(g, kMenuWindow);
    if (choice == kLeave || choice == -1) return;
  }
}

}  // namespace

void ShowFileName(Session& s) {
  gui::HintLine(s.g, "Current ZAM BIOS File:  " + s.file_name, gui::kBlue, gui::kCyan);
}

std::string FileText(Session& s, const std::string& text) {
  return gui::ReplaceAll(text, "$file", s.file_name);
}

std::string FileDialog(Session& s, const std::string& dialog) {
  // The marks are replaced in a copy, before it goes into the dialog string, so the session keeps
  // the name as typed. For example, A[1].SYS is shown as A?1?.SYS.
  std::string name = s.file_name;
  for (char& c : name) {
    if (c == '[' || c == ']' || c == '|') c = '?';
  }
  return gui::ReplaceAll(dialog, "$file", name);
}

// The order matters: the command line is parsed before InitGui, which takes its start options, and
// the resource file is loaded before the first GetText, which reads the title from it.
void Run(pc::Pc& machine) {
  gui::Gui g(machine);
  gui::SelectRelease(g, gui::Release::kEarlier);
  const CommandLine command = ParseCommandLine(machine.dos().Arguments());
  gui::InitGui(g, std::string(1, static_cast<char>(kDeskChar)), gui::kBlack, gui::kBlue,
               command.start_options);
  if (!command.screen_image.empty()) gui::ShowScreenImage(g, command.screen_image);
  // The resource file lies beside the program, wherever the program was started from.
  gui::LoadMenuFile(g, machine.dos().BesideProgram("DWELLSET.MNU"));
  gui::TitleLine(g, gui::GetText(g, "program name message"), gui::kBlue, gui::kCyan);
  gui::ShowClock(g);

  // Building the session also takes the image block from the heap. The result is tested by
  // allocated() below, before a file can be read into it.
  Session s(g, command.show_offsets);
  if (!g.state.options.keep_screen) ShowNotice(s);
  ShowFileName(s);
  if (!s.image.allocated()) OutOfMemory(g);
  SetDialogColours(g);
  SelectDriverFile(s);
  // Giving up in the first file selection ends the program without a menu. Once the menu runs, a
  // selection that ends without a file returns there, and the items that need one answer with an
  // alert.
  if (s.image.active()) MainMenu(s);
  gui::CloseGui(g);
}

}  // namespace dwellset
