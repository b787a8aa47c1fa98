/*
 * Carries out a scan from a request instead of a screen, and gathers the outcome in one report.
 * RunBatchScan builds a session, chooses the drive, locks in a removable medium, loads the
 * settings and refuses bad figures or areas before it hands control to RunScan. RunScan then turns
 * to BatchQuestions for its decisions, and that object creates the BatchProgress that passes
 * events to the observer. Both write into the caller's report by reference while the scan runs, so
 * the session, report and observer must outlive them. Refusals leave as BatchScanError, and
 * MediumLock undoes the lock on the way out.
 */
#include "prep/batch_scan.h"

#include <memory>
#include <string>

#include "drive/units.h"
#include "gui/gui.h"
#include "gui/resource/text_utils.h"
#include "prep/option_menus.h"
#include "prep/parameter_sets.h"
#include "prep/program.h"
#include "prep/scan.h"
#include "prep/scan_listing.h"
#include "prep/session.h"

namespace prep {
namespace {

// Codes for DriverControl: MediumLock loads before it locks, and stops the unit before it unlocks.
constexpr uint8_t kLoadMedium = 0;
constexpr uint8_t kStopUnit = 12;

// The listing's text kept in memory: the caller writes it to its file in one step.
class StringListingOutput : public ListingOutput {
 public:
  // The string is held by reference and must outlive the listing; BatchQuestions passes the
  // report's own listing field.
  explicit StringListingOutput(std::string& text) : text_(text) {}
  void Text(std::string_view text) override { text_ += text; }
  void BlockText(std::string_view text) override { text_ += text; }
  // Nothing is pending at this point, since each piece of text went straight into the string, so a
  // commit cannot fail.
  bool Commit() override { return true; }

 private:
  std::string& text_;
};

// What the screen shows of a run, for the observer; the listing's block lines; each run's
// statistics for the report.
class BatchProgress : public ScanProgress {
 public:
  BatchProgress(Session& s, const ScanTarget& target, ScanListing& listing, BatchObserver& observer,
                BatchScanReport& report)
      : s_(s),
        block_size_(target.block_size),
        listing_(listing),
        observer_(observer),
        report_(report) {}

  void NoBuffer(const ScanJob&) override { report_.no_buffer = true; }
  void RunStarts(const ScanJob& job) override {
    // Counting starts from the job's present position, so the first Update adds only what moved
    // since the run began.
    last_done_ = Done(job);
    observer_.RunStarts(job, block_size_);
  }
  // Takes a new base, so that a step in Done caused by the change of pass is not counted as blocks
  // moved.
  void PassStarts(const ScanJob& job) override { last_done_ = Done(job); }
  void Update(const ScanJob& job) override {
    const int64_t done = Done(job);
    // Only forward movement is added. If the position falls back from 500 to 400, nothing is
    // added, but 400 becomes the base and blocks 400 to 499 count again when they are gone over
    // again.
    if (done > last_done_) report_.blocks_moved += done - last_done_;
    last_done_ = done;
    observer_.Progress(job, done, Total(job));
  }
  bool StopRequested() override { return observer_.StopRequested(); }
  void BadBlockFound(const ScanJob& job, const BadBlock& found) override {
    listing_.BlockLine(job, found.block);
  }
  void UnitLost(const ScanJob&, std::string_view driver_text, std::string_view reason) override {
    report_.unit_lost = std::string(driver_text) + " (" + std::string(reason) + ")";
  }
  void RemapListFull(const ScanJob&) override {
    observer_.Warning(
        "the reassignment list is full (2046 blocks) and the drive refused REASSIGN BLOCKS: "
        "further bad blocks are counted and listed, not reassigned");
  }
  void RunEnds(const ScanJob& job) override {
    RunFigures f;
    f.run = job.run;
    f.remap_allowed = job.remap_allowed;
    f.stopped = job.stopped;
    f.total_bad_blocks = job.total_bad_blocks;
    f.remap_count = job.remap_count;
    f.defective_reads = job.defective_reads;
    f.defective_writes = job.defective_writes;
    // The upper bound is included because index 0 is the count outside every partition: a unit
    // with 2 partitions gives 3 entries.
    for (int p = 0; p <= s_.drive().partition_count(); ++p) {
      f.partition_counts.push_back(s_.partition_errors.at(p));
    }
    report_.runs.push_back(f);
    // Each run overwrites this, so a stopped last run leaves it false even when an earlier run
    // finished.
    report_.completed = !job.stopped;
    observer_.RunEnds(job);
  }

 private:
  static int64_t Total(const ScanJob& job) {
    return job.area_blocks() * (job.kind == ScanKind::kComp ? 2 : 1);
  }
  // Position over all passes of a run, on the same scale as Total. For a kComp scan of 1000
  // blocks, pass 2 with blocks_done 300 and group_offset 20 gives 1000 + 300 + 20 = 1320 of 2000;
  // in pass 1 the same figures give 320.
  static int64_t Done(const ScanJob& job) {
    const int64_t pass_base = job.kind == ScanKind::kComp && job.pass == 2 ? job.area_blocks() : 0;
    return pass_base + job.blocks_done + job.group_offset;
  }

  Session& s_;
  uint16_t block_size_;
  ScanListing& listing_;
  BatchObserver& observer_;
  BatchScanReport& report_;
  int64_t last_done_ = 0;
};

// The request's answers to the scan command's questions.
class BatchQuestions : public ScanQuestions {
 public:
  BatchQuestions(Session& s, const BatchScanRequest& request, BatchObserver& observer,
                 BatchScanReport& report)
      : s_(s), request_(request), observer_(observer), report_(report) {}

  bool ChooseArea(ScanJob& job) override {
    if (request_.partition == 0) {
      WholeUnit(s_, job);
      return true;
    }
    return PartitionArea(s_, request_.partition, job);
  }
  RemapAnswer RemapPermission() override {
    return request_.remap ? RemapAnswer::kReassign : RemapAnswer::kScanOnly;
  }
  bool OpenListing(const ScanJob& job, ScanListing& listing) override {
    // When no listing was asked for, it is simply not started and the answer is still true;
    // BatchProgress calls BlockLine on it either way.
    if (request_.listing)
      listing.Start(job, std::make_unique<StringListingOutput>(report_.listing));
    return true;
  }
  // The command line asked for --yes before it booted.
  bool ConfirmWriteScan() override { return true; }
  ScanProgress& Progress(const ScanTarget& target, ScanListing& listing) override {
    // The interface hands back a bare reference, so this object keeps the ownership. A second call
    // destroys the earlier BatchProgress and ends the validity of the reference returned for it.
    progress_ = std::make_unique<BatchProgress>(s_, target, listing, observer_, report_);
    return *progress_;
  }
  // Follows the same flag as RemapPermission, so the answers before and after errors cannot
  // disagree.
  bool RemapAfterErrors() override { return request_.remap; }

 private:
  Session& s_;
  const BatchScanRequest& request_;
  BatchObserver& observer_;
  BatchScanReport& report_;
  std::unique_ptr<BatchProgress> progress_;
};

// The current drive with its partitions and its figures, in words for a refusal.
std::string FiguresText(const drive::UnitInfo& unit, const drive::FormatConfig& fc_new) {
  // The blocks fields hold the last block address, hence the + 1: a value of 9999 is shown as
  // 10000 blocks. Widening to 64 bits comes first so that the addition cannot overflow a narrower
  // type.
  return std::to_string(int64_t{fc_new.blocks} + 1) + " blocks of " +
         std::to_string(fc_new.block_size) + " bytes in the settings, " +
         std::to_string(int64_t{unit.blocks} + 1) + " blocks of " +
         std::to_string(unit.block_size) + " bytes found at start";
}

// The drive at the address, chosen as the Drives menu chooses it.
void ChooseDrive(Session& s, drive::UnitAddress address) {
  // The drive list counts from 1, and the session's current drive is an index into it.
  for (int n = 1; n <= s.drives.count(); ++n) {
    if (s.drives.at(n).unit->address == address) {
      s.current = n;
      return;
    }
  }
  // Reached only when the list lacks the address. The causes are tried from the widest to the
  // narrowest: no driver at all, then a unit that was found but is not listed as a drive, then
  // nothing at the address.
  if (!drive::DriverPresent(s.pc).present) {
    throw BatchScanError("the machine has no driver ([driver] present = no)");
  }
  if (const drive::UnitInfo* unit = s.units.Find(address)) {
    throw BatchScanError("not a disk or optical drive (device type " +
                         gui::HexByte(static_cast<uint8_t>(unit->device_type)) + "h)");
  }
  throw BatchScanError("no unit answers at this address");
}

// Unlocks the medium of a removable drive on every way out, as the screen does after the
// drive's menus; the medium stays in the drive.
class MediumLock {
 public:
  // Does nothing to the drive by itself, so it can be created for a fixed disk too; only Insert
  // takes the lock.
  MediumLock(Session& s) : s_(s) {}
  ~MediumLock() {
    // Still false for a fixed disk and when Insert threw, so no command is sent for a lock that
    // was never obtained.
    if (!locked_) return;
    if (drive::DriverControl(s_.pc, s_.address(), kStopUnit) == 0) {
      static_cast<void>(drive::DriverLockMedium(s_.pc, s_.address(), false));
    }
  }
  // The screen asks "insert media" until one is locked in; here the first failure refuses.
  void Insert() {
    // The result of the load is ignored because the lock that follows decides whether there is a
    // usable medium.
    static_cast<void>(drive::DriverControl(s_.pc, s_.address(), kLoadMedium));
    if (drive::DriverLockMedium(s_.pc, s_.address(), true) != 0) {
      throw BatchScanError("no medium in the drive (it could not be loaded and locked in)");
    }
    // Set only after the lock succeeded, as the destructor relies on it.
    locked_ = true;
  }

 private:
  Session& s_;
  bool locked_ = false;
};

// Turns a partition that cannot be scanned into a refusal with its reason, before RunScan starts.
// With one partition and a request for 3 the text reads "the unit has 1 partition, no partition
// 3".
void CheckArea(Session& s, int partition) {
  if (partition == 0) return;
  const int count = s.drive().partition_count();
  if (count == 0) throw BatchScanError("no partitions on the unit: scan the whole unit");
  if (partition > count) {
    throw BatchScanError("the unit has " + std::to_string(count) + " partition" +
                         (count == 1 ? "" : "s") + ", no partition " + std::to_string(partition));
  }
  // Only the success of the call matters here; the area is worked out again for the report and for
  // the scan.
  ScanJob probe;
  if (!PartitionArea(s, partition, probe)) {
    // Partitions count from 1 and table entries from 0, so partition 1 is entries[0].
    const drive::PartitionEntry& e = s.drive().table.entries[static_cast<size_t>(partition - 1)];
    throw BatchScanError("partition " + std::to_string(partition) +
                         " cannot be scanned: its entry (groups " + std::to_string(e.start) +
                         " to " + std::to_string(e.end) + ") does not lie within the unit");
  }
}

}  // namespace

// Sets merge repeated finds: block 500 recorded in two runs and reassigned only in the second
// appears once in bad and once in reassigned. The reassigned set is always a subset of bad.
DistinctBlocks DistinctBadBlocks(const BatchScanReport& report, int partition) {
  DistinctBlocks d;
  for (const BadBlock& b : report.results.bad_blocks) {
    if (partition != kAllPartitions && b.partition != partition) continue;
    d.bad.insert(b.block);
    if (b.reassigned) d.reassigned.insert(b.block);
  }
  return d;
}

std::string UnitName(drive::UnitAddress address) {
  return std::to_string(drive::ChannelOf(address)) + "." + std::to_string(drive::TargetOf(address));
}

BatchScanReport RunBatchScan(pc::Pc& machine, const BatchScanRequest& request,
                             BatchObserver& observer) {
  gui::Gui g(machine);
  Session s(g);
  s.mo_file = FindMoFile(machine.dos());
  s.mo_file_exists = !s.mo_file.empty();
  if (!s.mo_file_exists) {
    observer.Warning(std::string(kMoFileName) +
                     " was not found: every drive counts as an ordinary disk");
  }
  // Fills the unit list from which the drive list is built; ChooseDrive searches both.
  drive::ScanAdapters(machine, s.units);
  drive::BuildDriveList(machine, s.units, s.drives);
  ChooseDrive(s, request.address);

  drive::DriveEntry& d = s.drive();
  // Declared after the session so that it is destroyed first, while the session it uses still
  // exists. This also covers the refusals thrown below.
  MediumLock medium(s);
  if (d.unit->removable()) {
    medium.Insert();
    // The inserted medium's capacity, texts and partitions.
    RefreshUnit(s);
    drive::ReadPartitionTable(machine, d);
  }
  // Must follow the reading of the partition table, since an inserted medium brings its own
  // partitions and RunEnds reads every index up to their count.
  s.partition_errors.Allocate(d.partition_count());
  LoadDriveSettings(s);
  if (!s.format_mode_ok) {
    observer.Warning("the drive's format page is not in the mode that its kind (" +
                     std::string(kMoFileName) + ") uses");
  }
  // A unit that gave no figures at all is not ready: the same refusal, said more plainly.
  if (s.unit().blocks < 0 || s.unit().block_size == 0) {
    throw BatchScanError(
        "the unit is not ready (no figures): no medium, or its image is in use by another "
        "program; scans are refused");
  }
  if (OddBlocks(s.unit(), s.sets.fc_new)) {
    throw BatchScanError("the unit's figures do not add up (" +
                         FiguresText(s.unit(), s.sets.fc_new) + "): scans are refused");
  }
  CheckArea(s, request.partition);

  BatchScanReport report;
  report.address = request.address;
  report.mo_kind = s.mo_kind;
  report.kind = request.kind;
  report.partition = request.partition;
  report.remap = request.remap;
  const ScanTarget target = ScanTargetOf(s);
  report.block_size = target.block_size;
  report.blocks = target.block_count;
  // Every partition is recorded whichever area is scanned, even one that has no valid area, so
  // partitions[n - 1] is partition n.
  for (int n = 1; n <= d.partition_count(); ++n) {
    ScanJob area;
    PartitionSpan span;
    span.number = n;
    span.description = PartitionDescriptionText(d, n);
    if (PartitionArea(s, n, area)) {
      span.first_block = area.first_block;
      span.last_block = area.last_block;
    } else {
      span.first_block = span.last_block = -1;  // an entry that does not lie within the unit
    }
    report.partitions.push_back(span);
  }

  ScanJob area;
  if (request.partition == 0) {
    WholeUnit(s, area);
  } else {
    // The result needs no test, because CheckArea has already refused a partition for which this
    // call fails.
    PartitionArea(s, request.partition, area);
  }
  report.first_block = area.first_block;
  report.last_block = area.last_block;

  BatchQuestions questions(s, request, observer, report);
  // The callbacks fill runs, listing and the counters during this call; the returned results go
  // into a field of their own.
  report.results = RunScan(s, request.kind, questions);
  // After a write-and-compare scan the unit was probed again: its texts as they are now.
  report.vendor = s.unit().vendor;
  report.product = s.unit().product;
  report.revision = s.unit().revision;
  return report;
}

}  // namespace prep
