// What ZAMPREP's screens share for one run: the library, the unit table and the current drive,
// the drive's five parameter sets with the raw mode pages they came from, the reassignment
// list and the per-partition error counts that outlive a scan, and the flags that decide how
// the program ends.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "drive/mo_kind.h"
#include "drive/mode_pages.h"
#include "drive/units.h"
#include "gui/gui.h"
#include "prep/partition_errors.h"
#include "prep/remap_list.h"

namespace prep {

constexpr char kVersion[] = " 3.36.2";  // "$vers" of the program title
constexpr char kHelpFile[] = "ZAMPREP.HLP";
constexpr char kMoFileName[] = "ZAMPREP.MO";

// One form's two MODE SENSE answers: the page-1 copy in bytes 0-35, the format-page copy in
// bytes 36-71 (each a 4-byte header, the block descriptor when present, the page). The pair is
// copied and compared as a whole.
struct PagePair {
  static constexpr size_t kCopyBytes = 36;
  std::array<uint8_t, 2 * kCopyBytes> bytes{};

  std::span<uint8_t, kCopyBytes> page1() {
    return std::span<uint8_t, kCopyBytes>(bytes.data(), kCopyBytes);
  }
  std::span<uint8_t, kCopyBytes> format_page() {
    return std::span<uint8_t, kCopyBytes>(bytes.data() + kCopyBytes, kCopyBytes);
  }
  std::span<const uint8_t, kCopyBytes> page1() const {
    return std::span<const uint8_t, kCopyBytes>(bytes.data(), kCopyBytes);
  }
  std::span<const uint8_t, kCopyBytes> format_page() const {
    return std::span<const uint8_t, kCopyBytes>(bytes.data() + kCopyBytes, kCopyBytes);
  }
  bool operator==(const PagePair&) const = default;
};

// The raw copies of the four page-control forms. `current_again` receives the same bytes as
// `current` whenever the current form is read. A changeable copy is a mask for MODE SELECT only
// once it was read from this drive (the flags below); until then no mask is given and the
// select is refused without sending.
struct PageCopies {
  PagePair current;
  PagePair current_again;
  PagePair changeable;
  PagePair defaults;
  PagePair saved;
  bool changeable_page1_read = false;
  bool changeable_format_read = false;

  void Clear() { *this = PageCopies{}; }
};

struct Session {
  explicit Session(gui::Gui& gui) : g(gui), pc(gui.pc) {}
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  gui::Gui& g;
  pc::Pc& pc;

  // Command line.
  int debug_level = 0;      // 1 with /DBUG: command dumps on the printer, the stack display
  bool keep_screen = true;  // false with /KEEPSCREEN

  // Units. `current` is the DriveList number chosen in the Drives menu (0 before any choice);
  // every command of the option menus works on that drive.
  drive::UnitTable units;
  drive::DriveList drives;
  int current = 0;
  drive::DriveEntry& drive() { return drives.at(current); }
  drive::UnitInfo& unit() { return *drives.at(current).unit; }
  drive::UnitAddress address() { return unit().address; }

  // The device kind file, resolved once at start-up (the current directory first, then the
  // program's folder); the kind and the capacity model flag of the current drive, decided on
  // every entry into its Format Options menu.
  bool mo_file_exists = false;
  std::string mo_file;
  drive::MoKind mo_kind = drive::MoKind::kNone;
  bool capacity_model = false;

  // The current drive's settings: fc_new (being edited; its block size and block count are what
  // scans and the erase use), fc_cur, fc_sav, fc_def, fc_chg; and their raw pages.
  drive::FormatConfigSet sets;
  PageCopies pages;
  bool format_mode_ok = true;  // the current format page is in the mode the kind expects
  bool resend_pages = false;   // the format sends the current pages first
  bool no_block_size = false;  // the unit's block size is 0 (scans group by 512 bytes)

  // Scan results; they outlive the scan and a change of drive.
  RemapList remap;
  RemapOwner remap_owner;
  bool scan_finished = false;   // a run ended (completed or aborted) since the last format
  bool comp_scan_done = false;  // a write-and-compare scan ended on a partitioned drive
  PartitionErrorCounts partition_errors;

  // How the program ends: a format (or comp_scan_done) restarts the machine.
  bool drive_formatted = false;
};

// "Three - ZAMSIM  ": the drive's number as a word, " - " and the 8-character vendor field.
std::string DriveText(Session& s);
// MODE SELECT's inputs for the current drive: the edited block size, the changeable copies
// that were read as masks, the debug level and the sets for the dump.
drive::ModeSelectInputs SelectInputs(Session& s);
// REQUEST SENSE after a result with sense waiting, as every command of the program does.
void TakeSense(Session& s, drive::CommandResult result);
// The unit probed again (figures and INQUIRY texts of the current drive).
void RefreshUnit(Session& s);
// F1 off while a run goes (no pop-up over its window) and back on after it.
void HelpOff(Session& s);
void HelpOn(Session& s);
void SetHelpPage(Session& s, int page);

}  // namespace prep
