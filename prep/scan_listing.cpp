#include "prep/scan_listing.h"

#include <string>

#include "drive/units.h"
#include "gui/dialogs/dialogs.h"
#include "gui/resource/io_error.h"
#include "gui/resource/resource.h"
#include "gui/resource/text_utils.h"
#include "platform/keys.h"
#include "prep/prompts.h"

namespace prep {
namespace {

constexpr int kListingHelp = 9;
constexpr char kNameWindow[] = "File Name";
constexpr int kListingNameWidth = 32;

// "save to file?": 2 writes a listing, 3 cancels the scan, any other button scans without one.
constexpr int kSaveListing = 2;
constexpr int kSaveCancelsScan = 3;
// "file exists": 2 asks for another name, 3 drops the listing, 1 overwrites the file. A fourth
// button, where the resource file gives one, cancels the whole scan command: a button that
// stands for a cancel must not overwrite the user's file, and the scan then ends as after
// "save to file?"'s cancel. Higher buttons count as that fourth one.
constexpr int kExistsAskAgain = 2;
constexpr int kExistsNoListing = 3;
constexpr int kExistsCancelsScan = 4;

}  // namespace

std::string PartitionDescriptionText(const drive::DriveEntry& drive, int partition) {
  std::string text(drive::kDescriptionBytes, ' ');
  if (partition >= 1 && partition <= static_cast<int>(drive.descriptions.size())) {
    const auto& bytes = drive.descriptions[static_cast<size_t>(partition - 1)].bytes;
    text.assign(bytes.begin(), bytes.end());
  }
  return text;
}

std::string_view ScanOperationText(ScanKind kind) {
  switch (kind) {
    case ScanKind::kVerify:
      return "CRC/ECC+ Verification";
    case ScanKind::kSurface:
      return "Read Verification";
    case ScanKind::kComp:
      return "Read/Write Verification";
  }
  return "";
}

std::string_view ScanLetter(ScanKind kind) {
  switch (kind) {
    case ScanKind::kVerify:
      return "- V";
    case ScanKind::kSurface:
      return "- R";
    case ScanKind::kComp:
      return "- W";
  }
  return "";
}

bool ScanListing::AskName(std::string& name) {
  gui::Gui& g = s_.g;
  for (;;) {
    const int mid_col = gui::MidCol(g), mid_row = gui::MidRow(g);
    gui::MakeWin(g, mid_col - 20, mid_row - 3, mid_col + 20, mid_row + 3, gui::kYellow,
                 gui::kYellow, gui::kDarkGray, gui::kYellow, kNameWindow);
    gui::GotoXY(g, 1, 1);
    gui::CenterText(g, gui::GetText(g, "enter file 1"));
    gui::GotoXY(g, 1, 2);
    gui::CenterText(g, gui::GetText(g, "enter file 2"));
    gui::GotoXY(g, 2, 4);
    gui::WriteText(g, gui::GetText(g, "enter file 3"));
    gui::GotoXY(g, 7, 4);
    gui::WOptions(g, "READESC");
    gui::CursorOn(g);
    name = gui::InputText(g, kListingNameWidth, gui::kWhite, gui::kLightGray, "");
    gui::CursorOff(g);
    gui::WOptions(g, "NOREADESC");
    bool settled = true;
    bool cancel = false;
    const bool typed =
        !name.empty() && name != std::string(1, static_cast<char>(pc::keys::ascii::kEsc));
    if (typed && gui::FileExists(s_.pc.dos(), name)) {
      const int answer = gui::DoDialog(g, gui::GetDialog(g, "file exists"));
      if (answer == kExistsAskAgain) {
        settled = false;
      } else if (answer == kExistsNoListing) {
        name.clear();
      } else if (answer >= kExistsCancelsScan) {
        cancel = true;
      }
    }
    gui::KillWin(g, kNameWindow);
    if (cancel) return false;
    if (settled) return true;
  }
}

bool ScanListing::Open(const ScanJob& job) {
  gui::Gui& g = s_.g;
  SetHelpPage(s_, kListingHelp);
  const int answer = gui::DoDialog(g, gui::GetDialog(g, "save to file?"));
  if (answer == kSaveCancelsScan) return false;
  if (answer != kSaveListing) return true;

  std::string name;
  if (!AskName(name)) return false;
  if (name.empty() || name == std::string(1, static_cast<char>(pc::keys::ascii::kEsc))) return true;
  auto created = s_.pc.dos().BeginReplace(name);
  if (!created.ok()) {
    gui::DoAlert(g, gui::GetDialog(g, "unable to open file"));
    return true;
  }
  file_ = std::move(created.value);
  name_ = name;

  const drive::UnitInfo& unit = s_.unit();
  Line("DEVICE SCAN FOR DEFECTIVE BLOCKS ON");
  Line("Vendor ID      : " + drive::TextFileSafe(unit.vendor));
  Line("Product Name   : " + drive::TextFileSafe(unit.product));
  Line("Revision Level : " + drive::TextFileSafe(unit.revision));
  Line("");
  Line(std::string("Scan Operation : ") + std::string(ScanOperationText(job.kind)));
  Line("");
  if (job.partition > 0) {
    const drive::DriveEntry& d = s_.drive();
    Line("Partition Scan Operation : Block ");
    Line("Block Range: " + std::to_string(job.first_block) + " - " +
         std::to_string(job.last_block));
    Line("");
    Line("Par Name: " + PartitionDescriptionText(d, job.partition));
    Line("");
  }
  Line("ERROR LIST     ERROR TYPE");
  Line("BLOCK NUMBER   R-Read W-Write V-Verify");
  Line("--Start of Listing--");
  return true;
}

void ScanListing::Write(std::string_view text) {
  if (!file_ || text.empty()) return;
  // Failures of the header and the statistics are not reported; a block line's are.
  (void)s_.pc.dos().Write(file_->handle(), text.data(), static_cast<uint16_t>(text.size()));
}

void ScanListing::BlockLine(const ScanJob& job, int64_t block) {
  if (!file_) return;
  const std::string line = drive::PartitionName(s_.drive(), static_cast<uint64_t>(block)) +
                           ", Block# " + std::to_string(block) + "   " +
                           std::string(ScanLetter(job.kind)) + "\r\n";
  const auto written =
      s_.pc.dos().Write(file_->handle(), line.data(), static_cast<uint16_t>(line.size()));
  if (!written.ok() || written.value != line.size()) {
    gui::FileIoError(s_.g, "Scan listing", name_, gui::FileOp::kWrite,
                     written.ok() ? pc::dos_error::kWriteFault : written.error);
  }
}

void ScanListing::Statistics(const ScanJob& job) {
  if (!file_) return;
  if (job.stopped) Line("<User Interrupted>");
  Line("---End of Listing---");
  Line("");
  Line("STATISTICS: Total Bad Blocks   = " + std::to_string(job.total_bad_blocks));
  if (job.remap_allowed) {
    Line("            Total Remap Errors = " + std::to_string(job.remap_count));
  }
  if (job.kind == ScanKind::kComp) {
    Line("Defective Reads  = " + PadText(std::to_string(job.defective_reads), 9, Pad::kLeft));
    Line("Defective Writes = " + PadText(std::to_string(job.defective_writes), 9, Pad::kLeft));
  }
  Line("");
  Line("ERRORS PER PARTITIONS:");
  const int partitions = s_.drive().partition_count();
  for (int i = 1; i <= partitions; ++i) {
    Line("Partition " + std::to_string(i) + " - " + std::to_string(s_.partition_errors.at(i)));
  }
  Line("UnPartitioned " + std::to_string(s_.partition_errors.at(0)));
  Line("");
  Line("");
}

void ScanListing::SecondRunStarts() { Line("---Start of 2nd Scan Listing---"); }

void ScanListing::Close() {
  if (!file_) return;
  // As with the other writes of the statistics, a failure here is not reported; the old file
  // then stays as it was.
  (void)file_->Commit();
  file_.reset();
}

}  // namespace prep
