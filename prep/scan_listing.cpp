/*
 * Asks the user for a listing file and writes a scan's report to it as CR LF text: a header, a
 * line for each bad block reported, and closing statistics. Open settles the name and hands a new
 * output to Start, which writes the header at once; later calls append to that output until Close
 * commits it. While no output is held, the appending calls and Close do nothing, so a scan without
 * a listing can make the same calls. The free functions only build strings, which keeps the
 * wording independent of where the text goes.
 */
#include "prep/scan_listing.h"

#include <algorithm>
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

constexpr char kCrLf[] = "\r\n";

void AddLine(std::string& text, std::string_view line) {
  text += line;
  text += kCrLf;
}

// The screen's listing: a new DOS file that replaces the one named when the command ends.
class DosListingOutput : public ListingOutput {
 public:
  DosListingOutput(Session& s, std::unique_ptr<pc::Dos::Replacement> file, std::string name)
      : s_(s), file_(std::move(file)), name_(std::move(name)) {}

  void Text(std::string_view text) override {
    // In pieces a DOS write can take. A failure is noted, not shown: the file is then dropped
    // at the end instead of replacing an older one with a part of the listing.
    while (!text.empty() && !failed_) {
      // The DOS write takes a 16-bit count, so a text of 70000 bytes goes out as 65535 and then
      // 4465.
      const size_t n = std::min<size_t>(text.size(), 0xFFFF);
      const auto written =
          s_.pc.dos().Write(file_->handle(), text.data(), static_cast<uint16_t>(n));
      // A short write counts as a failure even when DOS reports no error. The loop then ends, and
      // later Text calls write nothing.
      failed_ = !written.ok() || written.value != n;
      text.remove_prefix(n);
    }
  }
  // Unlike Text, this makes a single write and shows a failure at once. The size is cast to 16
  // bits, so the text must stay below 65536 bytes; one block line is far shorter.
  void BlockText(std::string_view text) override {
    const auto written =
        s_.pc.dos().Write(file_->handle(), text.data(), static_cast<uint16_t>(text.size()));
    if (!written.ok() || written.value != text.size()) {
      // A short write carries no error code of its own, so it is shown as a write fault.
      gui::FileIoError(s_.g, "Scan listing", name_, gui::FileOp::kWrite,
                       written.ok() ? pc::dos_error::kWriteFault : written.error);
    }
  }
  // After a failed Text the commit is not even tried, and the caller gets false.
  bool Commit() override { return !failed_ && file_->Commit() == pc::dos_error::kNone; }

 private:
  Session& s_;
  std::unique_ptr<pc::Dos::Replacement> file_;  // dropped unless committed
  std::string name_;
  bool failed_ = false;
};

}  // namespace

std::string PartitionDescriptionText(const drive::DriveEntry& drive, int partition) {
  // Partitions count from 1. A number outside the drive's descriptions, 0 included, gives a field
  // of blanks of the usual width.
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

// False means only that the user cancelled the whole scan. True with an empty name or a lone ESC
// character means a scan without a listing, so the caller must test the name as well.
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
    // Empty input and a lone ESC character are no file names, so both skip the existence check and
    // leave the loop as settled.
    const bool typed =
        !name.empty() && name != std::string(1, static_cast<char>(pc::keys::ascii::kEsc));
    if (typed && gui::FileExists(s_.pc.dos(), name)) {
      // Answer 1 matches no branch below: the name stays settled and the existing file will be
      // replaced.
      const int answer = gui::DoDialog(g, gui::GetDialog(g, "file exists"));
      if (answer == kExistsAskAgain) {
        settled = false;
      } else if (answer == kExistsNoListing) {
        name.clear();
      } else if (answer >= kExistsCancelsScan) {
        cancel = true;
      }
    }
    // Each round makes its own window, so this one goes before the loop returns or asks again.
    gui::KillWin(g, kNameWindow);
    if (cancel) return false;
    if (settled) return true;
  }
}

// False stops the scan command; true lets it go on, with or without a listing. A file that can't
// be created raises an alert but still gives true.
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
  name_ = name;
  Start(job, std::make_unique<DosListingOutput>(s_, std::move(created.value), name));
  return true;
}

void ScanListing::Start(const ScanJob& job, std::unique_ptr<ListingOutput> output) {
  out_ = std::move(output);
  out_->Text(ListingHeader(s_.drive(), job));
}

// The drive's unit pointer is followed unchecked, so it must be set.
std::string ListingHeader(const drive::DriveEntry& drive, const ScanJob& job) {
  const drive::UnitInfo& unit = *drive.unit;
  std::string text;
  AddLine(text, "DEVICE SCAN FOR DEFECTIVE BLOCKS ON");
  AddLine(text, "Vendor ID      : " + drive::TextFileSafe(unit.vendor));
  AddLine(text, "Product Name   : " + drive::TextFileSafe(unit.product));
  AddLine(text, "Revision Level : " + drive::TextFileSafe(unit.revision));
  AddLine(text, "");
  AddLine(text, std::string("Scan Operation : ") + std::string(ScanOperationText(job.kind)));
  AddLine(text, "");
  if (job.partition > 0) {
    AddLine(text, "Partition Scan Operation : Block ");
    AddLine(text, "Block Range: " + std::to_string(job.first_block) + " - " +
                      std::to_string(job.last_block));
    AddLine(text, "");
    AddLine(text, "Par Name: " + PartitionDescriptionText(drive, job.partition));
    AddLine(text, "");
  }
  AddLine(text, "ERROR LIST     ERROR TYPE");
  AddLine(text, "BLOCK NUMBER   R-Read W-Write V-Verify");
  AddLine(text, "--Start of Listing--");
  return text;
}

// The letter follows the kind of scan, not the pass: in a write-and-compare scan a block that
// fails only the read pass is still marked "- W".
std::string ListingBlockLine(const drive::DriveEntry& drive, const ScanJob& job, int64_t block) {
  return drive::PartitionName(drive, static_cast<uint64_t>(block)) + ", Block# " +
         std::to_string(block) + "   " + std::string(ScanLetter(job.kind)) + kCrLf;
}

std::string ListingStatistics(const drive::DriveEntry& drive, const ScanJob& job,
                              const PartitionErrorCounts& counts) {
  std::string text;
  // A run that ended early says why: the user's ESC, or a unit that stopped answering.
  if (job.unit_lost) {
    // A lost unit sets stopped as well, so it is tested first; otherwise the listing would name
    // the user as the cause.
    AddLine(text, "<Drive Stopped Answering>");
  } else if (job.stopped) {
    AddLine(text, "<User Interrupted>");
  }
  AddLine(text, "---End of Listing---");
  AddLine(text, "");
  // This counts failures, not distinct blocks: one block failing both passes of a
  // write-and-compare scan adds 2 here, and 1 each to the defective reads and writes.
  AddLine(text, "STATISTICS: Total Bad Blocks   = " + std::to_string(job.total_bad_blocks));
  if (job.remap_allowed) {
    AddLine(text, "            Total Remap Errors = " + std::to_string(job.remap_count));
  }
  if (job.kind == ScanKind::kComp) {
    AddLine(text,
            "Defective Reads  = " + PadText(std::to_string(job.defective_reads), 9, Pad::kLeft));
    AddLine(text,
            "Defective Writes = " + PadText(std::to_string(job.defective_writes), 9, Pad::kLeft));
  }
  AddLine(text, "");
  AddLine(text, "ERRORS PER PARTITIONS:");
  // Each run renews these counts while the total above is kept across runs, so after a second run
  // they need not add up to it.
  for (int i = 1; i <= drive.partition_count(); ++i) {
    AddLine(text, "Partition " + std::to_string(i) + " - " + std::to_string(counts.at(i)));
  }
  // Slot 0 collects the bad blocks that belong to no partition.
  AddLine(text, "UnPartitioned " + std::to_string(counts.at(0)));
  AddLine(text, "");
  AddLine(text, "");
  return text;
}

void ScanListing::BlockLine(const ScanJob& job, int64_t block) {
  if (out_) out_->BlockText(ListingBlockLine(s_.drive(), job, block));
}

void ScanListing::Statistics(const ScanJob& job) {
  if (out_) out_->Text(ListingStatistics(s_.drive(), job, s_.partition_errors));
}

void ScanListing::SecondRunStarts() {
  if (out_) out_->Text(std::string("---Start of 2nd Scan Listing---") + kCrLf);
}

// The commit must come before the reset, which destroys the output and drops an uncommitted file.
// With the output gone, a second Close does nothing.
void ScanListing::Close() {
  if (!out_) return;
  const bool written = out_->Commit();
  out_.reset();
  if (!written) gui::DoAlert(s_.g, gui::GetDialog(s_.g, "listing not written"));
}

}  // namespace prep
