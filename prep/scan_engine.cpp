#include "prep/scan_engine.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <utility>

#include "drive/sense_texts.h"
#include "prep/remap_ops.h"
#include "scsi/commands.h"

namespace prep {
namespace {

// Sense keys of a failing medium: recovered error, medium error, hardware error.
constexpr uint8_t kScanKeyRecovered = 0x1;
constexpr uint8_t kScanKeyMedium = 0x3;
constexpr uint8_t kScanKeyHardware = 0x4;
// Not ready with "logical unit communication failure": the driver lost its connection to a real
// unit, or a command timed out. No block can be judged then; going on would list every block of
// the area as bad, each after the unit's timeout.
constexpr uint8_t kScanKeyNotReady = 0x2;
constexpr uint8_t kScanAscCommunication = 0x08;
// Not ready with "medium not present": the medium was taken out of a removable drive during the
// scan. No block can be judged without one either. The sense texts have no words for it.
constexpr uint8_t kScanAscNoMedium = 0x3A;
constexpr char kScanNoMediumText[] = "Medium Not Present";

// What the compare of the read pass checks the buffer against.
alignas(64) constexpr uint8_t kScanZeros[kLargestScanBuffer] = {};

struct ScanGroupStatus {
  drive::CommandResult status = 0;
  bool mismatch = false;  // read well, but not all zeros
  bool sense = false;     // sense was waiting and has been fetched
  uint8_t key = 0;
  uint8_t asc = 0;
  bool failed() const { return status != 0 || mismatch; }
  bool unit_lost() const {
    return sense && key == kScanKeyNotReady &&
           (asc == kScanAscCommunication || asc == kScanAscNoMedium);
  }
};

// Blocks whose write-pass WRITE failed for another reason than the medium, as ranges in the
// ascending order the pass finds them.
class WriteFailureRuns {
 public:
  void Add(int64_t block) {
    if (!runs_.empty() && runs_.back().second + 1 == block) {
      runs_.back().second = block;
    } else {
      runs_.emplace_back(block, block);
    }
  }
  bool Holds(int64_t block) const {
    auto it = std::upper_bound(
        runs_.begin(), runs_.end(), block,
        [](int64_t b, const std::pair<int64_t, int64_t>& r) { return b < r.first; });
    return it != runs_.begin() && std::prev(it)->second >= block;
  }

 private:
  std::vector<std::pair<int64_t, int64_t>> runs_;
};

class ScanRunner {
 public:
  ScanRunner(pc::Pc& machine, const ScanTarget& target, ScanJob& job, RemapList& list,
             PartitionErrorCounts& counts, ScanResults& results, ScanProgress& progress)
      : m_(machine),
        t_(target),
        job_(job),
        list_(list),
        counts_(counts),
        results_(results),
        progress_(progress) {}

  RunOutcome Go();

 private:
  bool comp() const { return job_.kind == ScanKind::kComp; }
  void Pass(bool& aborted);
  ScanGroupStatus ScanGroup(int64_t block, int32_t blocks);
  void RetestGroup(bool& aborted);
  void CountBadBlock(int64_t block, const ScanGroupStatus& status);
  void UnitLost(const ScanGroupStatus& status);
  void Reassign();

  pc::Pc& m_;
  const ScanTarget& t_;
  ScanJob& job_;
  RemapList& list_;
  PartitionErrorCounts& counts_;
  ScanResults& results_;
  ScanProgress& progress_;

  uint8_t* buffer_ = nullptr;
  size_t buffer_bytes_ = 0;
  bool buffer_zero_ = false;  // the buffer holds zeros (the write pass need not fill it again)
  // Entries a second run keeps from the first (1..carried_), and the first entry of this run:
  // a block found again that is among the kept ones is not entered twice, and the read pass
  // looks only at this run's entries when it decides whether a block counts on screen.
  int carried_ = 0;
  int run_first_entry_ = 1;
  WriteFailureRuns write_failures_;  // this run's write-pass failures that were not the medium's
};

RunOutcome ScanRunner::Go() {
  RunOutcome outcome;
  job_.stopped = false;
  job_.unit_lost = false;
  counts_.Renew(t_.drive != nullptr ? t_.drive->partition_count() : 0);
  progress_.RunPrepares(job_);
  buffer_bytes_ = ScanBufferSize(m_.heap().MaxAvail());
  const int32_t group = GroupBlocksFor(t_, job_.kind, buffer_bytes_);
  if (group > 0) buffer_ = static_cast<uint8_t*>(m_.heap().Alloc(buffer_bytes_));
  if (group <= 0 || buffer_ == nullptr) {
    progress_.NoBuffer(job_);
    return outcome;
  }
  buffer_zero_ = true;  // the heap hands out zero-filled blocks

  job_.group_blocks = group;
  if (job_.resume_block == 0) {
    job_.group_start = job_.first_block;
  } else {
    job_.group_start =
        std::max(job_.first_block, job_.resume_block - job_.resume_block % job_.group_blocks);
  }
  job_.blocks_done = job_.group_start - job_.first_block;
  job_.group_offset = 0;
  job_.defective_reads = job_.defective_writes = 0;
  job_.pass = comp() ? 1 : 2;
  // A second run keeps the first run's entries below the place where it starts again.
  carried_ = KeepEntriesBelow(list_, job_.group_start);
  job_.remap_count = carried_;
  run_first_entry_ = carried_ + 1;

  progress_.RunStarts(job_);
  progress_.PassStarts(job_);
  bool aborted = false;
  for (;;) {
    Pass(aborted);
    progress_.Update(job_);
    if (!comp() || job_.pass != 1) break;
    if (aborted) {
      job_.stopped = true;  // the read pass was not made
      break;
    }
    job_.pass = 2;
    job_.group_start = job_.first_block;
    job_.blocks_done = 0;
    job_.group_offset = 0;
    job_.group_blocks = group;
    progress_.PassStarts(job_);
  }
  progress_.Update(job_);
  if (job_.remap_count > 0 && job_.remap_allowed && !job_.unit_lost) Reassign();

  outcome.ran = true;
  outcome.area_done = !job_.stopped;
  if (outcome.area_done) progress_.AreaDone(job_);
  progress_.RunEnds(job_);
  m_.heap().Free(buffer_);
  buffer_ = nullptr;
  return outcome;
}

void ScanRunner::Pass(bool& aborted) {
  while (job_.group_start <= job_.last_block && !aborted) {
    if (job_.group_start + job_.group_blocks - 1 > job_.last_block) {
      job_.group_blocks = static_cast<int32_t>(job_.last_block - job_.group_start + 1);
    }
    job_.group_offset = 0;
    progress_.Update(job_);
    const ScanGroupStatus group = ScanGroup(job_.group_start, job_.group_blocks);
    if (group.unit_lost()) {
      UnitLost(group);
      aborted = true;
      break;
    }
    if (group.failed()) RetestGroup(aborted);
    if (job_.unit_lost) break;
    job_.group_offset = 0;
    job_.group_start += job_.group_blocks;
    job_.blocks_done += job_.group_blocks;
    if (!aborted) aborted = progress_.StopRequested();
  }
  if (aborted && job_.group_start <= job_.last_block) job_.stopped = true;
}

ScanGroupStatus ScanRunner::ScanGroup(int64_t block, int32_t blocks) {
  const bool verify = job_.kind == ScanKind::kVerify;
  const bool write = comp() && job_.pass == 1;
  const uint8_t opcode = verify  ? scsi::op::kVerify10
                         : write ? scsi::op::kWrite10
                                 : scsi::op::kRead10;
  const scsi::Cdb10 cdb = scsi::Transfer10(opcode, static_cast<uint32_t>(block),
                                           static_cast<uint16_t>(blocks), drive::LunOf(t_.address));
  // A verify moves no data: its data length is the block count itself.
  const size_t bytes =
      verify ? static_cast<size_t>(blocks) : static_cast<size_t>(blocks) * t_.block_size;
  const std::span<uint8_t> buffer(buffer_, buffer_bytes_);
  ScanGroupStatus g;
  if (write) {
    if (!buffer_zero_) {
      std::memset(buffer_, 0, buffer_bytes_);
      buffer_zero_ = true;
    }
    g.status = drive::ScsiCommandOut(m_, t_.address, cdb, buffer, bytes);
  } else if (comp()) {
    // Filled with FFh first, so that a read that delivers nothing fails the compare.
    std::memset(buffer_, 0xFF, bytes);
    buffer_zero_ = false;
    g.status = drive::ScsiCommandIn(m_, t_.address, cdb, buffer, bytes);
    if (g.status == 0) g.mismatch = std::memcmp(buffer_, kScanZeros, bytes) != 0;
  } else {
    g.status = drive::ScsiCommandIn(m_, t_.address, cdb, buffer, bytes);
  }
  if (drive::SenseWaiting(g.status)) {
    const drive::SenseCodes sense = drive::RequestSenseCodes(m_, t_.address);
    g.sense = true;
    g.key = sense.key;
    g.asc = sense.asc;
  }
  return g;
}

void ScanRunner::RetestGroup(bool& aborted) {
  for (job_.group_offset = 0; job_.group_offset < job_.group_blocks && !aborted;) {
    const int64_t block = job_.group_start + job_.group_offset;
    const ScanGroupStatus status = ScanGroup(block, 1);
    if (status.unit_lost()) {
      UnitLost(status);
      aborted = true;
      return;
    }
    if (status.failed()) CountBadBlock(block, status);
    ++job_.group_offset;
    progress_.Update(job_);
    aborted = progress_.StopRequested();
    if (aborted && job_.group_offset < job_.group_blocks) job_.stopped = true;
  }
}

void ScanRunner::CountBadBlock(int64_t block, const ScanGroupStatus& status) {
  BadBlock found;
  found.block = block;
  found.partition =
      t_.drive != nullptr ? drive::PartitionOfBlock(*t_.drive, static_cast<uint64_t>(block)) : 0;
  found.run = job_.run;
  found.pass = job_.pass;
  found.status = status.status;
  found.compare_mismatch = status.mismatch;
  found.sense_key = status.key;
  const bool other_write_failure = write_failures_.Holds(block);
  if (status.mismatch) {
    found.medium = !other_write_failure;
  } else {
    found.medium = status.sense && (status.key == kScanKeyRecovered ||
                                    status.key == kScanKeyMedium || status.key == kScanKeyHardware);
  }
  const uint32_t stored = StoredBlock(static_cast<uint32_t>(block), t_.mo_kind);

  counts_.Count(found.partition);
  if (!comp()) {
    ++job_.error_count;
  } else if (job_.pass == 1) {
    ++job_.defective_writes;
    ++job_.error_count;
  } else {
    ++job_.defective_reads;
    // A block that already failed the write pass of this run counts once on screen, where the
    // figure is of bad blocks; TotalBadBlocks and the list count failures, so the block is in
    // both twice.
    if (!HoldsEntry(list_, run_first_entry_, list_.count(), stored) && !other_write_failure) {
      ++job_.error_count;
    }
  }
  ++job_.total_bad_blocks;

  bool counted = false;
  if (found.medium) {
    if (carried_ == 0 || !HoldsEntry(list_, 1, carried_, stored)) {
      found.entered =
          AddRemapEntry(list_, job_.remap_count, static_cast<uint32_t>(block), t_.mo_kind);
      counted = true;
    }
  } else if (comp() && job_.pass == 1) {
    write_failures_.Add(block);
  }
  results_.bad_blocks.push_back(found);
  if (counted && job_.remap_allowed && job_.remap_count == kRemapEntries) {
    Reassign();
    if (job_.remap_count == kRemapEntries) progress_.RemapListFull(job_);
  }
  progress_.BadBlockFound(job_, results_.bad_blocks.back());
}

void ScanRunner::UnitLost(const ScanGroupStatus& status) {
  job_.unit_lost = true;
  job_.stopped = true;
  // The driver's code is its "not ready" (02h, with the sense waiting); the sense says why.
  progress_.UnitLost(job_, drive::DriverErrorText(drive::kSenseWaiting),
                     status.asc == kScanAscNoMedium ? std::string_view(kScanNoMediumText)
                                                    : drive::AdditionalSenseText(status.asc));
}

void ScanRunner::Reassign() {
  ++results_.reassign_commands;
  std::vector<uint32_t> sent;
  sent.reserve(static_cast<size_t>(list_.count()));
  for (int k = 1; k <= list_.count(); ++k) sent.push_back(list_.entry(k));
  if (ReassignListed(m_, t_.address, list_, job_.remap_count) != 0) {
    ++results_.reassign_failures;
    return;
  }
  std::sort(sent.begin(), sent.end());
  for (BadBlock& b : results_.bad_blocks) {
    if (b.entered && !b.reassigned &&
        std::binary_search(sent.begin(), sent.end(),
                           StoredBlock(static_cast<uint32_t>(b.block), t_.mo_kind))) {
      b.reassigned = true;
    }
  }
  carried_ = 0;  // the kept entries went with this command
}

}  // namespace

size_t ScanBufferSize(size_t largest_free_block) {
  for (size_t size = kLargestScanBuffer; size >= kSmallestScanBuffer; size -= kScanBufferStep) {
    if (largest_free_block > size) return size;
  }
  return 0;
}

int32_t GroupBlocksFor(const ScanTarget& target, ScanKind kind, size_t buffer_bytes) {
  const size_t per_block = kind == ScanKind::kVerify && target.unit_block_size == 0
                               ? kVerifyGroupingBytes
                               : target.block_size;
  if (per_block == 0 || per_block > buffer_bytes) return 0;
  return static_cast<int32_t>(buffer_bytes / per_block);
}

RunOutcome ScanRun(pc::Pc& machine, const ScanTarget& target, ScanJob& job, RemapList& list,
                   PartitionErrorCounts& counts, ScanResults& results, ScanProgress& progress) {
  ScanRunner run(machine, target, job, list, counts, results, progress);
  return run.Go();
}

}  // namespace prep
