// The surface scan engine: one run over an area of a unit in groups of blocks, one command per
// group; a failed group retested block by block; each failing block counted, counted against
// its partition, entered in the reassignment list when its medium failed, and, with
// permission, reassigned. It makes no window calls: everything the user sees goes through
// ScanProgress, so tests and benchmarks run it headless.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "drive/driver.h"
#include "drive/mo_kind.h"
#include "drive/scsi.h"
#include "drive/units.h"
#include "platform/pc.h"
#include "prep/partition_errors.h"
#include "prep/remap_list.h"

namespace prep {

enum class ScanKind : uint8_t {
  kVerify = 0,   // VERIFY(10), no data moved; Scan Options item 3
  kSurface = 1,  // READ(10); item 1
  kComp = 2,     // WRITE(10) of zeros, then READ(10) and compare; item 2
};

// Transfer buffers: as large as the heap allows, in steps of 8192 bytes.
constexpr size_t kLargestScanBuffer = 57344;
constexpr size_t kSmallestScanBuffer = 16384;
constexpr size_t kScanBufferStep = 8192;
// A verify scan of a unit that reports no block size groups by this many bytes per block.
constexpr uint16_t kVerifyGroupingBytes = 512;

// The drive a scan works on.
struct ScanTarget {
  drive::UnitAddress address = 0;
  uint16_t block_size = 0;       // of the settings in force (FcNew): commands and figures
  uint16_t unit_block_size = 0;  // the unit's own; 0 lets a verify scan group by 512 bytes
  // Blocks of the unit as the figures count them: the last block address + 1.
  int64_t block_count = 0;
  drive::MoKind mo_kind = drive::MoKind::kNone;
  const drive::DriveEntry* drive = nullptr;  // its partitions name the partition of a block
};

// The state of one scan command: cleared when the command starts, kept across its runs.
struct ScanJob {
  ScanKind kind = ScanKind::kVerify;
  int partition = 0;        // 0: the whole unit; n: partition n
  int64_t first_block = 0;  // the area, both ends included
  int64_t last_block = 0;
  int64_t resume_block = 0;  // 0, or the block near which the next run starts
  int64_t group_start = 0;   // first block of the current group
  int64_t blocks_done = 0;   // blocks finished in the current pass
  int32_t group_blocks = 0;
  int32_t group_offset = 0;  // the block being retested inside the group; 0 outside a retest
  // On screen: a block that fails both passes of a write-and-compare scan counts once here.
  int32_t error_count = 0;
  int32_t defective_reads = 0;   // write-and-compare: failures of the read pass
  int32_t defective_writes = 0;  // write-and-compare: failures of the write pass
  int32_t total_bad_blocks = 0;  // every failure, repeats included (kept across runs)
  int32_t remap_count = 0;       // entered and not yet reassigned (may exceed 2046)
  bool remap_allowed = false;
  uint8_t pass = 2;  // 1: the write pass of a write-and-compare scan; 2: every read pass
  int run = 0;       // 1 for the first run of the command, 2 for the run after "errs found"
  // The run was stopped (ESC confirmed, or the unit lost) with blocks of its area still to do.
  bool stopped = false;
  // The unit stopped answering (the driver lost its connection to it, a command timed out, or
  // the medium was taken out): the run ended at that command, which counts no block.
  bool unit_lost = false;

  int64_t area_blocks() const { return last_block - first_block + 1; }
  // The block being worked on.
  int64_t current_block() const { return first_block + blocks_done + group_offset; }
};

// One block that failed its single-block command.
struct BadBlock {
  int64_t block = 0;
  int partition = 0;
  int run = 1;
  uint8_t pass = 2;
  drive::CommandResult status = 0;  // 0 for a compare that found other bytes than zeros
  bool compare_mismatch = false;
  uint8_t sense_key = 0;  // when sense was waiting
  // The medium failed (sense key 1, 3 or 4, or wrong bytes read back after a write that did
  // not fail otherwise): only such a block is entered for reassignment. A refused command,
  // a unit not ready, a unit attention, a write-protected unit or a driver error without
  // sense is counted and listed, never reassigned.
  bool medium = false;
  bool entered = false;     // stored in the reassignment list
  bool reassigned = false;  // a REASSIGN BLOCKS with it succeeded
};

// Everything a scan command found, for its caller (and a report).
struct ScanResults {
  std::vector<BadBlock> bad_blocks;
  int reassign_commands = 0;
  int reassign_failures = 0;
};

// What a run shows and asks. Every call has a default that does nothing, so a headless caller
// overrides only what it needs.
class ScanProgress {
 public:
  virtual ~ScanProgress() = default;
  virtual void RunPrepares(const ScanJob&) {}  // before the buffer is taken
  virtual void NoBuffer(const ScanJob&) {}     // no buffer: the run does nothing
  virtual void RunStarts(const ScanJob&) {}    // the buffer is there, the first pass begins
  virtual void PassStarts(const ScanJob&) {}
  virtual void Update(const ScanJob&) {}          // the figures changed
  virtual bool StopRequested() { return false; }  // asked after every group and retested block
  // After the block was counted and entered; `found` is its record.
  virtual void BadBlockFound(const ScanJob&, const BadBlock& found) { (void)found; }
  virtual void RemapListFull(const ScanJob&) {}  // 2046 entries and the reassignment failed
  // The unit stopped answering: the driver's text for its code and the sense's for the reason
  // ("Drive Not Ready or Present", "Logical Unit Communication Failure"). The run ends without
  // the final reassignment.
  virtual void UnitLost(const ScanJob&, std::string_view driver_text, std::string_view reason) {
    (void)driver_text, (void)reason;
  }
  virtual void AreaDone(const ScanJob&) {}  // the run passed the last block of its area
  virtual void RunEnds(const ScanJob&) {}
};

// How a run ended.
struct RunOutcome {
  bool ran = false;        // a buffer was there and the passes were made
  bool area_done = false;  // the run passed the last block of its area
};

// One run (ScanRun) over job's area: the partition counts made anew, the buffer taken from
// the emulated heap, the passes, the final reassignment with permission, the buffer given back.
RunOutcome ScanRun(pc::Pc& machine, const ScanTarget& target, ScanJob& job, RemapList& list,
                   PartitionErrorCounts& counts, ScanResults& results, ScanProgress& progress);

// The buffer size a run takes: the largest of 57344, 49152 .. 16384 below the largest free heap
// block; 0 when none is.
size_t ScanBufferSize(size_t largest_free_block);

// Blocks per group for a buffer: by the block size, or by 512 bytes for a verify scan of a
// unit without a block size; 0 when a block does not fit the buffer.
int32_t GroupBlocksFor(const ScanTarget& target, ScanKind kind, size_t buffer_bytes);

}  // namespace prep
