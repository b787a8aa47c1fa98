// The three option menus of the current drive and the commands their items carry out.
#include "prep/option_menus.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "gui/dialogs/dialogs.h"
#include "gui/menus/menus.h"
#include "gui/resource/resource.h"
#include "gui/resource/text_utils.h"
#include "prep/config_table.h"
#include "prep/defect_views.h"
#include "prep/erase.h"
#include "prep/format.h"
#include "prep/parameter_sets.h"
#include "prep/scan.h"

namespace prep {
namespace {

// One loop, Run, drives three menus, each supplying a constant description and a callback that
// maps the choice to a command. The Format Options menu loads the drive's settings and opens the
// other two from its callback, so they work on sets already loaded into the shared session. Scans
// and the erase first pass a check of the block figures; the format and the defect view do not.
constexpr int kMaxMenuRows = 10;
constexpr int kOddBlocksHelp = 22;
constexpr int kRestoreSavedWithMoHelp = 25;

// The title doubles as the window's name: Run opens and kills the window by it, so it must differ
// from that of a menu still open beneath.
struct OptionMenu {
  const char* key;
  int help_page;
  int x, y;
  int fore, back;
  const char* title;
};

constexpr OptionMenu kFormatOptions{"Format Options",   2, 8, 6, gui::kCyan, gui::kBlue,
                                    "[2]Format Options"};
constexpr OptionMenu kConfigurationOptions{
    "Configuration Options", 26, 12, 10, gui::kBlue, gui::kCyan, "[2]Configuration Options"};
constexpr OptionMenu kScanOptions{"Scan Options",   27, 12, 10, gui::kBlue, gui::kCyan,
                                  "[2]Scan Options"};

// These values are compared with what ShowMenu returns, so they must keep step with the order of
// the items in the resource file.
enum FormatItem : int { kConfiguration = 1, kScans = 2, kErase = 3, kFormat = 4 };
enum ConfigurationItem : int { kTable = 1, kRestoreDefault = 2, kRestoreSaved = 3 };
enum ScanItem : int { kSurfaceScan = 1, kCompScan = 2, kVerifyScan = 3, kDefects = 4 };

// One option menu until ESC: its message with "$drive" on the status line, its items from the
// resource file at the menu's place, the choice carried out while the window stays open.
void Run(Session& s, const OptionMenu& menu, const std::function<void(int)>& carry_out) {
  gui::Gui& g = s.g;
  std::vector<std::string> items;
  std::string keys, message;
  int count = 0, rows = 0, cols = 0, fore = menu.fore, back = menu.back;
  gui::GetMenu(g, menu.key, items, keys, count, rows, cols, fore, back, message);
  for (;;) {
    // Worked out again on each turn, because the command just carried out may have changed the
    // unit. The help page and status line are set again too, since commands put up their own.
    s.no_block_size = s.unit().block_size == 0;
    SetHelpPage(s, menu.help_page);
    gui::StatusLine(g, gui::ReplaceAll(message, "$drive", DriveText(s)), gui::kWhite, gui::kBlue);
    const int choice = gui::ShowMenu(g, items, count, cols, std::min(rows, kMaxMenuRows), keys,
                                     menu.x, menu.y, menu.fore, menu.back, menu.title);
    // The command runs before KillWin, so this window stays on screen beneath whatever the command
    // opens; the next turn draws it afresh.
    if (choice != -1) carry_out(choice);
    gui::KillWin(g, menu.title);
    if (choice == -1) return;
  }
}

}  // namespace

bool OddBlocks(const drive::UnitInfo& unit, const drive::FormatConfig& fc_new) {
  // One failing test is enough. With 512 reported by the drive and 1024 edited, the last test
  // holds even if both block counts are good; a reported size of 0 skips that comparison.
  return drive::OddBlocksCheck(unit, unit.block_size, unit.blocks) || fc_new.blocks <= 0 ||
         (unit.reported_block_size != 0 && fc_new.block_size != unit.reported_block_size);
}

bool OddBlocksRefused(Session& s) {
  if (!OddBlocks(s.unit(), s.sets.fc_new)) return false;
  OddBlocksAlert(s);
  return true;
}

void OddBlocksAlert(Session& s) {
  SetHelpPage(s, kOddBlocksHelp);
  gui::DoDialog(s.g, gui::GetDialog(s.g, "odd num blocks"));
}

void FormatOptionsMenu(Session& s) {
  // Must come before the menu, whose guard and format both read s.sets.fc_new. A false
  // format_mode_ok only brings up a dialog; the menu still opens.
  LoadDriveSettings(s);
  if (!s.format_mode_ok) gui::DoDialog(s.g, gui::GetDialog(s.g, "format mode"));
  Run(s, kFormatOptions, [&s](int choice) {
    switch (choice) {
      case kConfiguration:
        ConfigurationOptionsMenu(s);
        break;
      case kScans:
        ScanOptionsMenu(s);
        break;
      case kErase:
        if (!OddBlocksRefused(s)) EraseUnit(s);
        break;
      case kFormat:
        // Not guarded by OddBlocksRefused: an edited block size that differs from the reported one
        // counts as odd until a format applies it, so a guard here would block the way out. The
        // false keeps the typed confirmation.
        FormatDrive(s, false);
        break;
      default:
        break;
    }
  });
}

void ConfigurationOptionsMenu(Session& s) {
  Run(s, kConfigurationOptions, [&s](int choice) {
    switch (choice) {
      case kTable:
        ConfigTable(s);
        break;
      case kRestoreDefault:
        RestoreSettings(s, RestoreSource::kDefault);
        break;
      case kRestoreSaved:
        if (s.mo_kind == drive::MoKind::kNone) {
          RestoreSettings(s, RestoreSource::kSaved);
        } else {
          // Optical drives keep no saved settings apart from the current ones.
          SetHelpPage(s, kRestoreSavedWithMoHelp);
          gui::DoDialog(s.g, gui::GetDialog(s.g, "restore sav w/ MO"));
        }
        break;
      default:
        break;
    }
  });
}

void ScanOptionsMenu(Session& s) {
  Run(s, kScanOptions, [&s](int choice) {
    switch (choice) {
      case kSurfaceScan:
      case kCompScan:
      case kVerifyScan:
        if (!OddBlocksRefused(s)) {
          // Verify is the fallback arm, so a further scan item added to the labels above would run
          // as a verify scan unless it gets its own arm.
          RunScan(s, choice == kSurfaceScan ? ScanKind::kSurface
                     : choice == kCompScan  ? ScanKind::kComp
                                            : ScanKind::kVerify);
        }
        break;
      case kDefects:
        ViewDefects(s);
        break;
      default:
        break;
    }
  });
}

}  // namespace prep
