// The scan command: the area, the permission to reassign, the listing, the typed confirmation
// of the write-and-compare scan, then one run with reassignment, or a run without it and, when
// it found bad blocks and the user agrees, a second run with it that starts near the last
// block the first one entered. The screen asks its questions with menus and dialogs.
#include "prep/scan.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "drive/sense_texts.h"
#include "gui/dialogs/dialogs.h"
#include "gui/menus/menus.h"
#include "gui/resource/resource.h"
#include "gui/resource/text_utils.h"
#include "prep/option_menus.h"
#include "prep/remap_ops.h"
#include "prep/scan_listing.h"
#include "prep/scan_window.h"

namespace prep {
namespace {

constexpr int kVerifyHelp = 28;
constexpr int kScanHelp = 8;
constexpr int kScanWarningHelp = 12;
constexpr int kCompSuccessHelp = 13;
constexpr int kMaxScanMenuRows = 10;

// "Scan Area": item 2 opens the partition list; any other item is the whole unit.
constexpr int kPartitionsItem = 2;
// "get surface remap permission": 2 allows reassignment, 3 cancels, 1 scans without it.
constexpr int kRemapAllowed = 2;
constexpr int kRemapCancels = 3;
// "errs found, remap?": 2 runs again with reassignment.
constexpr int kRemapNow = 2;

constexpr char kScanWarningWindow[] = "[2]SCAN WARNING";
constexpr char kScanConfirmWord[] = "SCAN";

int CommandHelp(ScanKind kind) { return kind == ScanKind::kVerify ? kVerifyHelp : kScanHelp; }

void ScanStatusLine(Session& s) {
  gui::Gui& g = s.g;
  gui::StatusLine(
      g, gui::ReplaceAll(gui::GetText(g, "scan with help"), "$drive", drive::NumberWord(s.current)),
      gui::kWhite, gui::kBlue);
}

// The area: the whole unit of a drive without partitions, else the "Scan Area" menu and the
// partition list. False when the user cancelled, or chose a partition that cannot be scanned.
bool ChooseArea(Session& s, ScanJob& job) {
  gui::Gui& g = s.g;
  const drive::DriveEntry& d = s.drive();
  WholeUnit(s, job);
  if (d.partition_count() == 0) return true;
  std::vector<std::string> items;
  std::string keys, message;
  int count = 0, rows = 0, cols = 0, fore = gui::kBlue, back = gui::kCyan;
  gui::GetMenu(g, "Scan Area", items, keys, count, rows, cols, fore, back, message);
  const int area = gui::PopMenu(g, items, count, cols, std::min(rows, kMaxScanMenuRows), keys, 15,
                                7, gui::kBlue, gui::kCyan, "[2]Scan Area");
  if (area == -1) return false;
  if (area != kPartitionsItem) return true;

  std::vector<std::string> names;
  for (int n = 1; n <= d.partition_count(); ++n) names.push_back(PartitionDescriptionText(d, n));
  const int shown = std::min(d.partition_count(), kMaxScanMenuRows);
  const int partition =
      gui::PopMenu(g, names, d.partition_count(), 1, shown, "1", gui::MidCol(g) - 20,
                   gui::MidRow(g) - 4, gui::kWhite, gui::kBlue, "[2]Partitions");
  if (partition == -1) return false;
  if (!PartitionArea(s, partition, job)) {
    OddBlocksAlert(s);
    return false;
  }
  return true;
}

// The typed confirmation of the write-and-compare scan: "SCAN" in any letter case.
bool ScanWarning(Session& s) {
  gui::Gui& g = s.g;
  SetHelpPage(s, kScanWarningHelp);
  const int mid_col = gui::MidCol(g), mid_row = gui::MidRow(g);
  gui::MakeWin(g, mid_col - 25, mid_row - 3, mid_col + 25, mid_row + 5, gui::kWhite, gui::kRed,
               gui::kWhite, gui::kRed, kScanWarningWindow);
  gui::WriteLine(g);
  for (const char* key :
       {"compscan warn 1", "compscan warn 2", "compscan warn 3", "compscan warn 4"}) {
    gui::WriteLine(g, gui::GetText(g, key));
  }
  gui::GotoXY(g, 30, 6);
  gui::WOptions(g, "READESC");
  gui::CursorOn(g);
  const std::string typed = gui::InputText(g, 4, gui::kBlack, gui::kLightGray, "");
  gui::CursorOff(g);
  gui::WOptions(g, "NOREADESC");
  gui::KillWin(g, kScanWarningWindow);
  return gui::UpStr(typed) == kScanConfirmWord;
}

// The screen's questions: the "Scan Area" menu and the partition list, the permission dialog,
// the listing's dialogs, the SCAN warning, the progress window, "errs found, remap?" and
// "comp success".
class ScreenQuestions : public ScanQuestions {
 public:
  explicit ScreenQuestions(Session& s) : s_(s) {}

  void CommandStarts(const ScanJob& job) override {
    SetHelpPage(s_, CommandHelp(job.kind));
    ScanStatusLine(s_);
  }
  bool ChooseArea(ScanJob& job) override { return prep::ChooseArea(s_, job); }
  RemapAnswer RemapPermission() override {
    const int answer = gui::DoDialog(s_.g, gui::GetDialog(s_.g, "get surface remap permission"));
    if (answer == kRemapCancels) return RemapAnswer::kCancel;
    return answer == kRemapAllowed ? RemapAnswer::kReassign : RemapAnswer::kScanOnly;
  }
  bool OpenListing(const ScanJob& job, ScanListing& listing) override { return listing.Open(job); }
  bool ConfirmWriteScan() override { return ScanWarning(s_); }
  ScanProgress& Progress(const ScanTarget& target, ScanListing& listing) override {
    target_ = target;
    window_.emplace(s_, *target_, listing);
    return *window_;
  }
  void FirstRunEnded(const ScanJob& job) override { SetHelpPage(s_, CommandHelp(job.kind)); }
  bool RemapAfterErrors() override {
    ScanStatusLine(s_);
    return gui::DoDialog(s_.g, gui::GetDialog(s_.g, "errs found, remap?")) == kRemapNow;
  }
  void CompScanSucceeded() override {
    SetHelpPage(s_, kCompSuccessHelp);
    gui::DoAlert(s_.g, gui::GetDialog(s_.g, "comp success"));
  }

 private:
  Session& s_;
  std::optional<ScanTarget> target_;
  std::optional<ScanWindow> window_;
};

// One run and what follows it in the session: the finished flag, and after a write-and-compare
// scan of a partitioned unit the restart flag, the unit probed again and, when the run went
// over the whole area, the questions' word on it.
void OneRun(Session& s, const ScanTarget& target, ScanJob& job, ScanProgress& progress,
            ScanQuestions& questions, ScanResults& results) {
  const RunOutcome outcome =
      ScanRun(s.pc, target, job, s.remap, s.partition_errors, results, progress);
  if (!outcome.ran) return;
  s.scan_finished = true;
  // Only a partitioned unit ends so: the write pass overwrote the partition table the driver
  // keeps in memory, so the machine must start again, and a format may take the scan's list.
  // Other scans and unpartitioned units change nothing the driver holds.
  if (job.kind == ScanKind::kComp && s.drive().partition_count() > 0) {
    s.comp_scan_done = true;
    RefreshUnit(s);
    if (outcome.area_done) questions.CompScanSucceeded();
  }
}

}  // namespace

ScanTarget ScanTargetOf(Session& s) {
  ScanTarget t;
  t.address = s.address();
  t.block_size = s.sets.fc_new.block_size;
  t.unit_block_size = s.unit().block_size;
  t.block_count = int64_t{s.sets.fc_new.blocks} + 1;
  t.mo_kind = s.mo_kind;
  t.drive = &s.drive();
  return t;
}

bool PartitionArea(Session& s, int partition, ScanJob& job) {
  const drive::DriveEntry& d = s.drive();
  const uint16_t block_size = s.unit().block_size;
  if (partition < 1 || partition > d.partition_count()) return false;
  if (block_size == 0 || block_size > 8192) return false;
  const uint64_t per_group = 8192 / block_size;
  const drive::PartitionEntry& e = d.table.entries[static_cast<size_t>(partition - 1)];
  if (e.end <= e.start) return false;
  const int64_t first = static_cast<int64_t>(uint64_t{e.start} * per_group);
  const int64_t last = static_cast<int64_t>(uint64_t{e.end} * per_group) - 1;
  if (last > s.sets.fc_new.blocks) return false;
  job.partition = partition;
  job.first_block = first;
  job.last_block = last;
  return true;
}

void WholeUnit(Session& s, ScanJob& job) {
  job.partition = 0;
  job.first_block = 0;
  job.last_block = s.sets.fc_new.blocks;
}

ScanResults RunScan(Session& s, ScanKind kind) {
  ScreenQuestions questions(s);
  return RunScan(s, kind, questions);
}

ScanResults RunScan(Session& s, ScanKind kind, ScanQuestions& questions) {
  ScanResults results;
  ScanJob job;
  job.kind = kind;
  job.pass = kind == ScanKind::kComp ? 1 : 2;
  questions.CommandStarts(job);

  if (!questions.ChooseArea(job)) return results;
  // An optical drive of kind R is not asked: it scans without reassignment first.
  if (s.mo_kind != drive::MoKind::kR) {
    const RemapAnswer answer = questions.RemapPermission();
    if (answer == RemapAnswer::kCancel) return results;
    job.remap_allowed = answer == RemapAnswer::kReassign;
  }
  ScanListing listing(s);
  if (!questions.OpenListing(job, listing)) return results;
  if (kind == ScanKind::kComp && !questions.ConfirmWriteScan()) {
    listing.Abandon();
    return results;
  }

  // Confirmed: the previous scan's results give way only now, so that a cancel at any question
  // above leaves them for the defect views.
  s.scan_finished = false;
  s.remap.Clear();
  s.remap_owner = RemapOwner{true, s.address(), s.sets.fc_new.block_size};

  const ScanTarget target = ScanTargetOf(s);
  ScanProgress& progress = questions.Progress(target, listing);
  bool ran_before = false;
  if (!job.remap_allowed) {
    // Only the first run starts the on-screen count at zero: a second run's error figure and
    // its Total Bad Blocks count both runs (its partition counts and failed reads and writes
    // are its own).
    job.error_count = 0;
    job.run = 1;
    OneRun(s, target, job, progress, questions, results);
    if (listing.on()) listing.Statistics(job);
    ran_before = true;
    questions.FirstRunEnded(job);
    if (job.remap_count > 0 && !job.unit_lost && questions.RemapAfterErrors()) {
      job.remap_allowed = true;
      if (listing.on()) listing.SecondRunStarts();
    }
  }
  if (job.remap_allowed) {
    job.resume_block = LastListedBlock(s.remap);
    job.run = ran_before ? 2 : 1;
    OneRun(s, target, job, progress, questions, results);
    if (listing.on()) listing.Statistics(job);
  }
  listing.Close();
  return results;
}

}  // namespace prep
