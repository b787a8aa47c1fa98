// Choosing the driver file: the name typed, the file read, its markers searched; a file that cannot
// be used asks again or gives up.
#include <string>

#include "dwellset/session.h"
#include "gui/dialogs/dialogs.h"
#include "gui/resource/resource.h"
#include "gui/resource/text_utils.h"

namespace dwellset {

namespace {

constexpr char kWindow[] = "[2]Select ZAM BIOS File";
constexpr int kGiveUp = 2;  // the button of the file dialogs that stops asking

// The debug dialog of the "/D" switch: both positions and the length (60000: too big).
void ShowOffsets(Session& s) {
  const DriverImage& im = s.image;
  gui::DoDialog(s.g, "[1][BusOffPos=" + std::to_string(im.positions().off) +
                         "|BusOnPos=" + std::to_string(im.positions().on) +
                         "|FileSize=" + std::to_string(im.length()) + "][OK]");
}

// Reads the named file into the image; a file that fails once it was found ends the program with
// the run time's error.
void ReadFile(Session& s) {
  gui::StatusLine(s.g, FileText(s, gui::GetText(s.g, "reading in file")), gui::kWhite, gui::kBlue);
  if (const auto failure = s.image.Read(s.g.pc.dos(), s.file_name)) {
    gui::FileIoError(s.g, "Driver file", s.file_name, failure->op, failure->dos_error);
  }
}

// One round: false when the loop should end (the file is usable or the user gave up).
bool TryName(Session& s) {
  if (!s.file_name.empty() && gui::FileExists(s.g.pc.dos(), s.file_name)) {
    ReadFile(s);
    if (s.show_offsets != 0) ShowOffsets(s);
    if (s.image.active()) return false;
    const char* key = s.image.too_big() ? "file too big" : "file no modify";
    return gui::DoDialog(s.g, FileDialog(s, gui::GetDialog(s.g, key))) != kGiveUp;
  }
  return gui::DoDialog(s.g, FileDialog(s, gui::GetDialog(s.g, "file no exist"))) != kGiveUp;
}

}  // namespace

void SelectDriverFile(Session& s) {
  gui::Gui& g = s.g;
  const int mc = gui::MidCol(g), mr = gui::MidRow(g);
  gui::MakeWin(g, mc - 30, mr - 2, mc + 30, mr + 2, gui::kBlue, gui::kCyan, gui::kBlue, gui::kCyan,
               kWindow);
  if (s.file_name == kNoFile) s.file_name = kDefaultFile;
  for (;;) {
    gui::StatusLine(g, gui::GetText(g, "select file to use"), gui::kWhite, gui::kBlue);
    gui::GotoXY(g, 2, 2);
    gui::WOptions(g, "READESC");
    gui::CursorOn(g);  // the field shows where the typing goes
    const std::string typed = gui::InputText(g, 57, gui::kWhite, gui::kBlue, s.file_name);
    gui::CursorOff(g);
    gui::WOptions(g, "NOREADESC");
    if (typed == "\x1b") break;
    s.file_name = gui::UpStr(typed);
    ShowFileName(s);
    s.image.Clear();
    if (!TryName(s)) break;
  }
  if (!s.image.active()) {
    s.file_name = kNoFile;
    ShowFileName(s);
  }
  gui::KillWin(g, kWindow);
}

}  // namespace dwellset
