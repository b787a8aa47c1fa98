// The Drives menu: one line per drive, the chosen drive's menus, and for a drive with a removable
// medium the medium locked in before them and released after them.
#include <algorithm>
#include <string>
#include <vector>

#include "gui/menus/menus.h"
#include "gui/resource/resource.h"
#include "platform/keys.h"
#include "prep/option_menus.h"
#include "prep/removable_media.h"

namespace prep {
namespace {

constexpr char kDrivesTitle[] = "[2]Drives";
constexpr int kDrivesHelp = 1;
constexpr int kMenuX = 4;
constexpr int kMenuY = 4;
// Rows the menu may take: from row 4, its frame stays above the hint and status lines.
constexpr int kRowsBelowMenu = 7;

// With no drive to offer, the window holds one line that says so, until ESC.
void NoDrives(Session& s) {
  gui::Gui& g = s.g;
  const std::string text = " " + gui::GetText(g, "no drives") + " ";
  const int width = static_cast<int>(text.size());
  gui::MakeWin(g, kMenuX, kMenuY, kMenuX + width + 1, kMenuY + 2, gui::kBlue, gui::kCyan,
               gui::kBlue, gui::kCyan, kDrivesTitle);
  gui::WriteAt(g, 1, 1, gui::kBlue, gui::kCyan, text);
  while (gui::WReadKey(g) != pc::keys::ascii::kEsc) {
  }
}

void OpenDrive(Session& s) {
  drive::DriveEntry& d = s.drive();
  if (!d.unit->removable()) {
    s.partition_errors.Allocate(d.partition_count());
    FormatOptionsMenu(s);
  } else if (InsertMedia(s)) {
    // The inserted medium's capacity, texts and partitions.
    RefreshUnit(s);
    drive::ReadPartitionTable(s.pc, d);
    s.partition_errors.Allocate(d.partition_count());
    FormatOptionsMenu(s);
    ReleaseMedia(s);
  }
  s.partition_errors.Free();
}

}  // namespace

void DrivesMenu(Session& s) {
  gui::Gui& g = s.g;
  for (;;) {
    SetHelpPage(s, kDrivesHelp);
    std::vector<std::string> items;
    for (int n = 1; n <= s.drives.count(); ++n) items.push_back(s.drives.at(n).unit->name);
    const int count = static_cast<int>(items.size());
    gui::StatusLine(g, gui::GetText(g, "select drive message"), gui::kWhite, gui::kBlue);
    int choice = -1;
    if (count == 0) {
      NoDrives(s);
    } else {
      const int rows = std::min(count, gui::ScreenRows(g) - kRowsBelowMenu);
      choice = gui::ShowMenu(g, items, count, 1, rows, "1", kMenuX, kMenuY, gui::kBlue, gui::kCyan,
                             kDrivesTitle);
    }
    s.resend_pages = false;
    if (choice != -1) {
      s.current = choice;
      OpenDrive(s);
    }
    gui::KillWin(g, kDrivesTitle);
    if (choice == -1) return;
  }
}

}  // namespace prep
