// Format Options item 3: the number of passes, the typed confirmation, then the erase engine
// with its window. The erase writes over block 0 too, but the partition table read when the
// drive was chosen stays in memory for the rest of the run, as the driver keeps its own until
// it starts again.
#include "prep/erase.h"

#include <string>
#include <vector>

#include "drive/sense_texts.h"
#include "gui/dialogs/dialogs.h"
#include "gui/menus/menus.h"
#include "gui/resource/resource.h"
#include "gui/resource/text_utils.h"
#include "prep/erase_engine.h"
#include "prep/erase_window.h"

namespace prep {
namespace {

constexpr int kEraseOptionsHelp = 18;
constexpr int kEraseConfirmHelp = 19;
constexpr int kThreePassItem = 2;
constexpr char kEraseWarning[] = "ERASE WARNING";
constexpr char kEraseWord[] = "ERASE";

// The options menu: true with a choice, multi_pass set for its second item.
bool ChooseErase(Session& s, bool& multi_pass) {
  gui::Gui& g = s.g;
  SetHelpPage(s, kEraseOptionsHelp);
  gui::StatusLine(g, gui::ReplaceAll(gui::GetText(g, "erase level"), "$drive", DriveText(s)),
                  gui::kWhite, gui::kBlue);
  std::vector<std::string> items;
  std::string keys, message;
  int count = 0, rows = 0, cols = 0, fore = gui::kCyan, back = gui::kBlue;
  gui::GetMenu(g, "Erase Options", items, keys, count, rows, cols, fore, back, message);
  const int choice = gui::PopMenu(g, items, count, cols, rows, keys, 12, 15, gui::kCyan, gui::kBlue,
                                  "[2]Erase Options");
  multi_pass = choice == kThreePassItem;
  return choice != -1;
}

// The warning with the typed word: true when the user typed ERASE (in any letter case).
bool EraseConfirmed(Session& s) {
  gui::Gui& g = s.g;
  const drive::UnitInfo& unit = s.unit();
  gui::StatusLine(g,
                  gui::ReplaceAll(gui::GetText(g, "erasing drive"), "$drive",
                                  DriveText(s) + " " + unit.product + " " + unit.revision),
                  gui::kWhite, gui::kBlue);
  gui::WOptions(g, "NOACTIVE");
  gui::MakeWin(g, 20, 15, 65, 21, gui::kWhite, gui::kRed, gui::kWhite, gui::kRed, kEraseWarning);
  gui::WriteLine(g);
  gui::WriteLine(g, " " + gui::GetText(g, "erase 1"));
  gui::WriteLine(
      g, " " + gui::ReplaceAll(gui::GetText(g, "erase 2"), "$drv", drive::NumberWord(s.current)));
  gui::WriteText(g, " " + gui::GetText(g, "erase 3"));
  SetHelpPage(s, kEraseConfirmHelp);
  gui::CursorOn(g);
  gui::WOptions(g, "READESC");
  const std::string answer = gui::InputText(g, 5, gui::kBlack, gui::kLightGray, "");
  gui::WOptions(g, "NOREADESC");
  gui::KillWin(g, kEraseWarning);
  // The program keeps the cursor hidden outside its input fields.
  gui::CursorOff(g);
  return gui::UpStr(answer) == kEraseWord;
}

}  // namespace

void EraseUnit(Session& s) {
  bool multi_pass = false;
  if (!ChooseErase(s, multi_pass)) return;
  if (EraseConfirmed(s)) {
    HelpOff(s);
    // The settings in force. Their block figure is the unit's last block address: the count
    // is one more, so the last block is erased too.
    EraseTarget target;
    target.address = s.address();
    target.block_size = s.sets.fc_new.block_size;
    target.block_count = static_cast<int64_t>(s.sets.fc_new.blocks) + 1;
    EraseJob job;
    job.multi_pass = multi_pass;
    EraseWindow window(s, target);
    EraseRun(s.pc, target, job, window);
    if (job.failed()) gui::DoAlert(s.g, gui::GetDialog(s.g, "erase abort"));
    HelpOn(s);
  }
  gui::WOptions(s.g, "ACTIVE");
}

}  // namespace prep
