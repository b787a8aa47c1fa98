// A scan of one unit without the screen, for the command line: the same scan command as the
// Scan Options menu (the same discovery, settings, guard, commands, counting and listing
// bytes), with the questions the screen asks answered by the request, and what the screen
// shows handed to an observer. The listing's text is collected for the caller to write.
#pragma once
#include <cstdint>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "drive/driver.h"
#include "drive/mo_kind.h"
#include "platform/pc.h"
#include "prep/scan_engine.h"

namespace prep {

struct BatchScanRequest {
  ScanKind kind = ScanKind::kVerify;
  drive::UnitAddress address = 0;
  int partition = 0;     // 0: the whole unit; n: partition n
  bool remap = false;    // permission to reassign, given up front (and after "errs found")
  bool listing = false;  // collect the listing's text
};

// A refusal (or a failure) of the scan, said in one line. Nothing was sent to the unit but
// the discovery, the settings and the medium lock, unless the text says otherwise.
class BatchScanError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// What the command line shows while the scan runs. The defaults do nothing.
class BatchObserver {
 public:
  virtual ~BatchObserver() = default;
  virtual void RunStarts(const ScanJob& job, uint16_t block_size) { (void)job, (void)block_size; }
  // done of total blocks of the run's passes (a write-and-compare scan goes over its area
  // twice).
  virtual void Progress(const ScanJob& job, int64_t done, int64_t total) {
    (void)job, (void)done, (void)total;
  }
  virtual void RunEnds(const ScanJob& job) { (void)job; }
  // Asked after every command; true stops the run as ESC does on the screen.
  virtual bool StopRequested() { return false; }
  virtual void Warning(const std::string& text) { (void)text; }
};

// A run's statistics, as the listing writes them.
struct RunFigures {
  int run = 1;
  bool remap_allowed = false;
  bool stopped = false;
  int32_t total_bad_blocks = 0;
  int32_t remap_count = 0;
  int32_t defective_reads = 0;
  int32_t defective_writes = 0;
  std::vector<uint16_t> partition_counts;  // [0] outside every partition, [n] partition n
};

struct PartitionSpan {
  int number = 0;
  std::string description;  // the 32 bytes as stored
  int64_t first_block = 0;
  int64_t last_block = 0;
};

struct BatchScanReport {
  drive::UnitAddress address = 0;
  std::string vendor, product, revision;  // as INQUIRY gave them
  uint16_t block_size = 0;                // of the settings in force
  int64_t blocks = 0;                     // the last block address + 1
  drive::MoKind mo_kind = drive::MoKind::kNone;
  ScanKind kind = ScanKind::kVerify;
  int partition = 0;
  int64_t first_block = 0;  // the area, both ends included
  int64_t last_block = 0;
  bool remap = false;
  std::vector<PartitionSpan> partitions;
  std::vector<RunFigures> runs;
  ScanResults results;
  std::string listing;       // when asked for
  int64_t blocks_moved = 0;  // blocks gone over by every pass of every run
  bool completed = false;    // the last run went over its whole area
  std::string unit_lost;     // the driver's words when the unit stopped answering mid-run
  bool no_buffer = false;    // the heap had no room for the transfer buffer: nothing scanned
};

// The distinct blocks a report found bad, and those of them that were reassigned: of one
// partition (0: outside every partition), or of the whole unit (kAllPartitions).
constexpr int kAllPartitions = -1;
struct DistinctBlocks {
  std::set<int64_t> bad;
  std::set<int64_t> reassigned;
};
DistinctBlocks DistinctBadBlocks(const BatchScanReport& report, int partition = kAllPartitions);

// The scan command on the unit at request.address of the machine's driver. Pre: runs as the
// machine's program (pc::RunProgram). Throws BatchScanError for a refusal: no such unit, not a
// disk or optical drive, no medium, figures that do not add up ("odd num blocks"), a partition
// the unit does not have or that cannot be scanned.
BatchScanReport RunBatchScan(pc::Pc& machine, const BatchScanRequest& request,
                             BatchObserver& observer);

// "0.1": channel and target of an address.
std::string UnitName(drive::UnitAddress address);

}  // namespace prep
