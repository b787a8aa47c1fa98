// The views of the last scan's results: a window with the bad blocks found per partition, then,
// on request, a window that steps through the blocks of the reassignment list one at a time.
// Both only read what the scan left in the session.
#include "prep/defect_views.h"

#include <algorithm>
#include <string>
#include <vector>

#include "gui/dialogs/dialogs.h"
#include "gui/menus/menus.h"
#include "gui/resource/resource.h"
#include "platform/keys.h"
#include "prep/prompts.h"

namespace prep {
namespace {

constexpr int kNoScanHelp = 14;
constexpr int kDefectsHelp = 15;
constexpr int kDefectListHelp = 16;
constexpr int kShowBlocks = 1;  // "individual blocks": 1 opens the list

constexpr char kDefectsWindow[] = "[2]Defects";
constexpr char kDefectListWindow[] = "[2]Defect List";
constexpr int kRowWidth = 37;  // the Defects window's interior
constexpr int kVisibleRows = 4;
constexpr char kFillerRow[] = "          \xB3                \xB3          ";

// The codes that step the list. An extended key is read as its code, a plain key as its
// character: the letters H, K, M and P have the arrows' codes and step the list too. Kept so:
// the list only reads, so a letter that moves it does no harm.
constexpr uint8_t kUpCode = pc::keys::scan::kUp;
constexpr uint8_t kLeftCode = pc::keys::scan::kLeft;
constexpr uint8_t kRightCode = pc::keys::scan::kRight;
constexpr uint8_t kDownCode = pc::keys::scan::kDown;

std::string Right(int64_t value, int width) {
  return PadText(std::to_string(value), width, Pad::kLeft);
}

// One row per counter: its number, the partition's 8-character name, its count.
std::vector<std::string> DefectRows(Session& s, int partitions) {
  const drive::DriveEntry& d = s.drive();
  std::vector<std::string> rows;
  for (int i = 0; i <= partitions; ++i) {
    std::string row = "   #" + Right(i, 2) + "    \xB3  ";
    if (i == 0) {
      row += "UnPartitioned \xB3 ";
    } else {
      std::string name(8, ' ');
      if (i <= static_cast<int>(d.descriptions.size())) {
        name = d.descriptions[static_cast<size_t>(i - 1)].Name();
      }
      row += name + "      \xB3 ";
    }
    row += Right(s.partition_errors.at(i), 5) + "   ";
    rows.push_back(row);
  }
  while (static_cast<int>(rows.size()) < kVisibleRows) rows.push_back(kFillerRow);
  return rows;
}

void DefectsWindow(Session& s, int partitions) {
  gui::Gui& g = s.g;
  const std::string header = PadText(gui::GetText(g, "number"), 10, Pad::kCentre) + "\xB3" +
                             PadText(gui::GetText(g, "pars name"), 16, Pad::kCentre) + "\xB3" +
                             PadText(gui::GetText(g, "errors"), 10, Pad::kCentre);
  const std::vector<std::string> rows = DefectRows(s, partitions);

  const int mid_col = gui::MidCol(g), mid_row = gui::MidRow(g);
  gui::MakeWin(g, mid_col - 19, mid_row - 3, mid_col + 19, mid_row + 4, gui::kWhite, gui::kCyan,
               gui::kWhite, gui::kCyan, kDefectsWindow);
  gui::SetMark(g, 1, 1, 3);
  gui::SetMark(g, 2, 2, 3);
  gui::SetMark(g, 3, 4, 12);
  gui::SetMark(g, 4, 4, 29);
  gui::SetMark(g, 5, 3, 12);
  gui::SetMark(g, 6, 3, 29);
  gui::DrawMarks(g);
  gui::CursorOff(g);
  // The header and the divider are one column wider than the interior: the right frame takes
  // that column.
  auto put = [&g](int row, std::string_view text) {
    gui::WriteAt(g, 1, row, gui::kWhite, gui::kCyan, text.substr(0, kRowWidth));
  };
  put(1, header);
  put(2, std::string(10, '\xC4') + '\xC5' + std::string(16, '\xC4') + '\xC5' +
             std::string(10, '\xC4'));
  for (int row = 3; row <= 6; ++row) put(row, "          \xB3                \xB3");
  gui::GotoXY(g, 1, 3);
  gui::ScrollView(g, rows, kRowWidth, static_cast<int>(rows.size()), kRowWidth, kVisibleRows);
  gui::KillWin(g, kDefectsWindow);
}

// Row 3 of the Defect List: the partition of entry `index`, its block, and where it stands.
void ShowEntry(Session& s, int index, int entries) {
  gui::Gui& g = s.g;
  const uint32_t block = s.remap.entry(index);
  const int partition = drive::PartitionOfBlock(s.drive(), block);
  auto put = [&g](int column, const std::string& text) {
    gui::WriteAt(g, column, 3, gui::kWhite, gui::kCyan, text);
  };
  put(4, partition > 0 ? " #" + std::to_string(partition) + " " : "None");
  // Block numbers take up to 10 digits; a shorter one clears what a longer one left.
  std::string number = Right(block, 6);
  number.resize(10, ' ');
  put(13, number);
  put(23, Right(index, 6) + " of " + std::to_string(entries));
}

void DefectListWindow(Session& s, int entries) {
  gui::Gui& g = s.g;
  const int mid_col = gui::MidCol(g), mid_row = gui::MidRow(g);
  gui::MakeWin(g, mid_col - 21, mid_row - 1, mid_col + 21, mid_row + 5, gui::kWhite, gui::kCyan,
               gui::kWhite, gui::kCyan, kDefectListWindow);
  gui::WriteAt(g, 2, 2, gui::kWhite, gui::kCyan, gui::GetText(g, "part block pos"));
  int index = 0;
  auto step = [&](int by) {
    index = std::clamp(index + by, 1, entries);
    ShowEntry(s, index, entries);
  };
  step(1);
  for (;;) {
    uint8_t key = gui::WReadKey(g);
    if (key == 0) key = gui::WReadKey(g);  // the extended key's code
    if (key == pc::keys::ascii::kEsc) break;
    if (key == kUpCode || key == kLeftCode) step(-1);
    if (key == kRightCode || key == kDownCode) step(1);
  }
  gui::HintLine(g, "", gui::kWhite, gui::kBlue);
  gui::KillWin(g, kDefectListWindow);
}

}  // namespace

void ViewDefects(Session& s) {
  gui::Gui& g = s.g;
  if (!s.scan_finished || !s.partition_errors.exist()) {
    SetHelpPage(s, kNoScanHelp);
    gui::DoDialog(g, gui::GetDialog(g, "view defects"));
    return;
  }
  SetHelpPage(s, kDefectsHelp);
  const int partitions = s.drive().partition_count();
  bool any_errors = false;
  for (int i = 0; i <= partitions; ++i) any_errors = any_errors || s.partition_errors.at(i) > 0;
  if (any_errors) {
    gui::HintLine(g, gui::GetText(g, "badpars recommend"), gui::kBlue, gui::kCyan);
    gui::StatusLine(g, gui::GetText(g, "block defects"), gui::kWhite, gui::kBlue);
  } else {
    gui::StatusLine(g, gui::GetText(g, "block defects esc"), gui::kWhite, gui::kBlue);
  }
  DefectsWindow(s, partitions);
  const int entries = s.remap.count();
  if (entries > 0) {
    gui::StatusLine(g, gui::GetText(g, "block defects esc"), gui::kWhite, gui::kBlue);
    gui::WOptions(g, "READESC");
    const int answer = gui::DoDialog(g, gui::GetDialog(g, "individual blocks"));
    gui::WOptions(g, "NOREADESC");
    if (answer == kShowBlocks) {
      SetHelpPage(s, kDefectListHelp);
      DefectListWindow(s, entries);
    }
  }
  if (any_errors) gui::HintLine(g, "", gui::kWhite, gui::kBlue);
}

}  // namespace prep
