#include "prep/format.h"

#include <algorithm>
#include <array>
#include <span>
#include <string>
#include <string_view>

#include "drive/driver.h"
#include "drive/scsi.h"
#include "drive/sense_texts.h"
#include "gui/dialogs/dialogs.h"
#include "gui/resource/resource.h"
#include "gui/resource/text_utils.h"
#include "prep/parameter_sets.h"
#include "prep/prompts.h"
#include "scsi/bytes.h"
#include "scsi/commands.h"

namespace prep {
namespace {

constexpr int kWarningHelp = 4;
constexpr int kTahitiHelp = 29;
constexpr int kUseScanHelp = 30;
constexpr int kUseScanButton = 2;     // "use scan?": send the scan's list with FORMAT UNIT
constexpr int kFormatAnyway = 1;      // "dev not accept", "format select error"
constexpr int kTahitiKeepButton = 2;  // "MaxOptix Tahiti"

constexpr char kWarningWindow[] = "FORMAT WARNING";
constexpr char kFormattingWindow[] = "[0]Formatting";
constexpr char kConfirmWord[] = "FORMAT";
constexpr int kConfirmWidth = 6;
constexpr int kConfirmColumn = 41;
constexpr int kConfirmRow = 5;
constexpr int kBlinkingWhite = 0x80 | gui::kWhite;

constexpr uint8_t kPage1ListLength = 0x14;
constexpr uint8_t kFormatListLength = 0x24;
constexpr size_t kPage1Compared = 20;  // bytes of the page-1 copies that tell a pending change
constexpr size_t kFormatCompared = 36;

constexpr uint8_t kTahitiPage = 0x2A;
constexpr size_t kTahitiPageBytes = 25;  // header and page 2Ah without a block descriptor
constexpr size_t kDumpedListBytes = 8;

constexpr uint8_t kMediumErrorKey = 0x03;
constexpr uint8_t kHardwareErrorKey = 0x04;

bool KindIs(const Session& s, drive::MoKind k) { return s.mo_kind == k; }

// The statement of the drive being formatted: its number word and INQUIRY texts.
std::string FormatStatusText(Session& s) {
  const drive::UnitInfo& u = s.unit();
  std::string text = gui::GetText(s.g, "format");
  text = gui::ReplaceAll(text, "$drive", drive::NumberWord(s.current));
  text = gui::ReplaceAll(text, "$vendorID", u.vendor);
  text = gui::ReplaceAll(text, "$prodname", u.product);
  return gui::ReplaceAll(text, "$revlevel", u.revision);
}

// The scan's list goes with FORMAT UNIT only when a write-and-compare scan of a partitioned
// drive filled it, on this unit and with the block size the format keeps: the list outlives a
// change of unit, and another unit's block numbers must never reach this unit's format. Other
// scans never offer it: only that scan sets the flag (the scan command says why).
bool OfferScanList(const Session& s) {
  const RemapOwner& owner = s.remap_owner;
  return s.comp_scan_done && !s.remap.empty() && owner.filled &&
         owner.address == s.drives.at(s.current).unit->address &&
         owner.block_size == s.sets.fc_new.block_size;
}

// The typed confirmation: true only for the word FORMAT, in any letter case. ESC or any other
// answer leaves the drive untouched; the window is gone either way.
bool FormatConfirmed(Session& s) {
  gui::Gui& g = s.g;
  SetHelpPage(s, kWarningHelp);
  const int cx = gui::MidCol(g), cy = gui::MidRow(g);
  gui::MakeWin(g, cx - 25, cy - 3, cx + 25, cy + 4, gui::kWhite, gui::kRed, gui::kWhite, gui::kRed,
               kWarningWindow);
  for (int line = 1; line <= 4; ++line) {
    gui::WriteLine(g);
    gui::WriteText(g, gui::GetText(g, "format warn " + std::to_string(line)));
  }
  gui::WriteLine(g);
  gui::GotoXY(g, kConfirmColumn, kConfirmRow);
  gui::CursorOn(g);
  gui::WOptions(g, "READESC");
  const std::string answer = gui::InputText(g, kConfirmWidth, gui::kBlack, gui::kLightGray, "");
  gui::KillWin(g, kWarningWindow);
  gui::WOptions(g, "NOREADESC");
  gui::CursorOff(g);
  return gui::UpStr(answer) == kConfirmWord;
}

void ShowFormattingWindow(Session& s) {
  gui::Gui& g = s.g;
  const int cx = gui::MidCol(g), cy = gui::MidRow(g);
  gui::MakeWin(g, cx - 25, cy - 3, cx + 25, cy + 5, gui::kWhite, gui::kRed, gui::kWhite, gui::kRed,
               kFormattingWindow);
  gui::WriteLine(g);
  gui::WriteLine(g);
  gui::CenterLine(g, gui::ReplaceAll(gui::GetText(g, "being formatted"), "$drive",
                                     drive::NumberWord(s.current)));
  gui::WriteLine(g);
  gui::SetFore(g, kBlinkingWhite);
  gui::CenterLine(g, gui::GetText(g, "stand by"));
}

// The sense key of a failed command (0 when the failure left no sense to fetch).
uint8_t SenseKeyAfter(Session& s, drive::CommandResult result) {
  if (!drive::SenseWaiting(result)) return 0;
  return drive::RequestSenseCodes(s.pc, s.address()).key;
}

// The "format error" alert with the failure's code and its text (empty where none is known).
void FormatErrorAlert(gui::Gui& g, unsigned code, std::string_view text) {
  std::string alert = gui::GetDialog(g, "format error");
  alert = gui::ReplaceAll(alert, "$errcode", std::to_string(code));
  gui::DoAlert(g, gui::ReplaceAll(alert, "$errtext", text));
}

struct SelectOutcome {
  drive::CommandResult result = 0;
  uint8_t sense_key = 0;
};

// MODE SELECT (saving) of one current copy; with header_only the drive gets the header and the
// block descriptor alone. The copy itself is left as it is: the list is built in a buffer of its
// own, with the header's mode data length and device-specific bytes cleared (both are reserved
// in a MODE SELECT list, as the save sends them).
SelectOutcome SelectCopy(Session& s, std::span<const uint8_t> copy, uint8_t length,
                         bool header_only) {
  std::array<uint8_t, PagePair::kCopyBytes> list{};
  std::copy(copy.begin(), copy.end(), list.begin());
  list[0] = list[2] = 0;
  drive::Cdb6 cdb = scsi::ModeSelect6(length, true, s.unit().lun);
  if (header_only) cdb[5] = 1;
  SelectOutcome out;
  out.result = drive::ModeSelect(s.pc, s.address(), cdb, list, SelectInputs(s));
  out.sense_key = SenseKeyAfter(s, out.result);
  return out;
}

// The current pages that a save left unsent (or that the drive did not take) go to the drive
// before the format. Answers false when the user chose not to format after a refusal.
bool SendPendingPages(Session& s) {
  const PagePair& current = s.pages.current;
  const PagePair& saved = s.pages.saved;
  SelectOutcome last;
  bool header_only = false;
  if (!std::equal(current.page1().begin(), current.page1().begin() + kPage1Compared,
                  saved.page1().begin())) {
    last = SelectCopy(s, current.page1(), kPage1ListLength, false);
    if (last.result != 0) {
      header_only = true;
      last = SelectCopy(s, current.page1(), kPage1ListLength, true);
    }
  }
  if (last.result == 0 && !header_only &&
      !std::equal(current.format_page().begin(), current.format_page().begin() + kFormatCompared,
                  saved.format_page().begin())) {
    last = SelectCopy(s, current.format_page(), kFormatListLength, false);
  }
  if (last.result == 0) return true;

  gui::Gui& g = s.g;
  std::string question;
  if (last.sense_key == kMediumErrorKey || last.sense_key == kHardwareErrorKey) {
    question = gui::ReplaceAll(
        gui::GetDialog(g, "format select error"), "$error",
        gui::GetText(g, last.sense_key == kMediumErrorKey ? "Medium Error" : "hardware error"));
  } else {
    question = gui::GetDialog(g, "dev not accept");
  }
  if (gui::DoDialog(g, question) == kFormatAnyway) return true;
  FormatErrorAlert(g, last.result, "");
  return false;
}

// Kind M's vendor page 2Ah, set once the format is confirmed: read (33 bytes asked for, into a
// cleared buffer), the fields the format needs cleared, and sent back with b + 25 bytes, only
// when the drive gave that many.
void SendTahitiPage(Session& s) {
  std::array<uint8_t, PagePair::kCopyBytes> page{};
  constexpr uint8_t kAsked = 8 + kTahitiPageBytes;
  const drive::Cdb6 sense =
      scsi::ModeSense6(kTahitiPage, scsi::PageControl::kCurrent, kAsked, s.unit().lun);
  const drive::CommandResult read = drive::ScsiCommandIn(s.pc, s.address(), sense, page, kAsked);
  TakeSense(s, read);
  if (read != 0) return;
  const size_t b = page[3];
  const bool whole = (b == 0 || b == 8) && size_t{page[0]} + 1 >= b + kTahitiPageBytes &&
                     (page[b + 4] & 0x3F) == kTahitiPage;
  if (whole) {
    const bool blank_checking = (page[2] & 0x01) != 0;
    static constexpr size_t kCleared[] = {0, 2, 5, 6, 7, 15, 16};
    for (size_t at : kCleared) page[at] = 0;
    if (blank_checking) {
      std::fill(page.begin() + 17, page.begin() + 23, uint8_t{0});
    } else {
      page[24] = 0;
    }
    drive::Cdb6 cdb = scsi::ModeSelect6(0, true, s.unit().lun);
    TakeSense(s, drive::ModeSelect(s.pc, s.address(), cdb, page, SelectInputs(s)));
  }
  s.remap.set_flags(0);
}

// Interleave for FORMAT UNIT: the current format page's (1 when it is 0) for disks and kinds R
// and M; 1 for kinds S and H, whose format page has none.
uint16_t FormatInterleave(Session& s) {
  if (drive::KindHasNoBlockDescriptor(s.mo_kind)) return 1;
  const auto copy = s.pages.current.format_page();
  const size_t at = size_t{copy[3]} + 18;
  const uint16_t interleave = at + 1 < copy.size() ? scsi::GetBe16(&copy[at]) : 0;
  return interleave == 0 ? 1 : interleave;
}

// After a good format: the unit read again (with the capacity model's own figures), its sets
// reloaded, its partitions gone, and the scan results and pending pages forgotten.
void AfterFormat(Session& s) {
  RefreshUnit(s);
  drive::UnitInfo& unit = s.unit();
  if (s.capacity_model) {
    drive::CorrectCapacity(s.pc, unit, true, s.sets.fc_def.block_size);
  }
  LoadFormatConfigs(s, false);
  unit.partition_count = 0;
  s.drive().table = drive::PartitionTable{};
  s.drive().descriptions.clear();
  s.sets.fc_new.blocks = unit.blocks;
  s.drive_formatted = true;
  s.comp_scan_done = false;
  s.scan_finished = false;
  s.resend_pages = false;
  s.remap.set_length_field(0);
  s.remap_owner.filled = false;
}

}  // namespace

bool TahitiSetup(Session& s) {
  const int answer = gui::DoDialog(s.g, gui::GetDialog(s.g, "MaxOptix Tahiti"));
  return answer != kTahitiKeepButton && answer != 0;
}

drive::CommandResult FormatUnitCommand(Session& s, uint16_t interleave, bool fmt_data,
                                       bool cmp_list, bool keep_list) {
  if (!KindIs(s, drive::MoKind::kNone)) {
    fmt_data = true;
    cmp_list = false;
    interleave = 0;
  }
  const drive::Cdb6 cdb = scsi::FormatUnit(fmt_data, cmp_list, interleave, s.unit().lun);
  // Without the scan's list the drive gets an empty defect list header; the list itself stays
  // for the defect views until a format succeeds.
  static constexpr std::array<uint8_t, kDumpedListBytes> kEmptyList{};
  const std::span<const uint8_t> list =
      keep_list ? std::span<const uint8_t>(s.remap.area()) : std::span<const uint8_t>(kEmptyList);
  const size_t length = keep_list ? s.remap.list_bytes() : kRemapHeaderBytes;
  if (s.debug_level >= 1) {
    s.pc.printer().Print(drive::CommandDumpText(cdb, list.first(kDumpedListBytes)));
    gui::StatusLine(s.g, "SCSI Format Operation", gui::kWhite, gui::kRed);
  }
  // A format runs for minutes on a real drive: the window that says so, and the status line
  // naming the command, are seen meanwhile.
  ShowBeforeLongCall(s);
  return drive::ScsiCommandOut(s.pc, s.address(), cdb, list, length);
}

uint8_t DriverFormatCommand(Session& s, uint16_t interleave) {
  if (s.debug_level >= 1) gui::StatusLine(s.g, "MORV Format Operation", gui::kWhite, gui::kRed);
  const uint8_t parameter =
      KindIs(s, drive::MoKind::kNone) ? static_cast<uint8_t>(interleave & 0xFF) : 0;
  ShowBeforeLongCall(s);
  return drive::DriverFormat(s.pc, s.address(), parameter);
}

void FormatDrive(Session& s, bool skip_confirm) {
  gui::Gui& g = s.g;
  gui::StatusLine(g, FormatStatusText(s), gui::kWhite, gui::kBlue);

  bool use_scan_list = false;
  const bool tahiti = KindIs(s, drive::MoKind::kM);
  if (tahiti) {
    SetHelpPage(s, kTahitiHelp);
    TahitiSetup(s);  // its answer does not change the format
  } else if (OfferScanList(s)) {
    SetHelpPage(s, kUseScanHelp);
    use_scan_list = gui::DoDialog(g, gui::GetDialog(g, "use scan?")) == kUseScanButton;
  }

  if (!skip_confirm && !FormatConfirmed(s)) return;

  ShowFormattingWindow(s);
  if (tahiti) SendTahitiPage(s);
  if (!s.resend_pages || SendPendingPages(s)) {
    const uint16_t interleave = FormatInterleave(s);
    if (KindIs(s, drive::MoKind::kR)) s.remap.set_flags(0);
    const drive::CommandResult scsi_result =
        FormatUnitCommand(s, interleave, true, false, use_scan_list);
    uint8_t driver_code = 0;
    if (scsi_result != 0) {
      TakeSense(s, scsi_result);
      // The driver's own format stands in for a refused FORMAT UNIT; only its failure is shown.
      // It takes no defect list: a scan's list given to the format is left out then, and the
      // format still counts as done.
      driver_code = DriverFormatCommand(s, interleave);
    }
    AlarmBeep(s);
    if (driver_code != 0) {
      FormatErrorAlert(g, driver_code, drive::DriverErrorText(driver_code));
    } else {
      AfterFormat(s);
      gui::DoAlert(g, gui::GetDialog(g, "format success"));
    }
  }
  s.no_block_size = s.sets.fc_new.block_size == 0;
  gui::KillWin(g, kFormattingWindow);
  gui::WOptions(g, "NOREADESC");
}

}  // namespace prep
