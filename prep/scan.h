// The surface scans of the Scan Options menu: verify, read, and write-and-compare, over the
// whole unit or one partition, with the bad blocks counted per partition, listed, entered in
// the session's reassignment list and, with permission, reassigned.
#pragma once
#include "prep/scan_engine.h"
#include "prep/scan_listing.h"
#include "prep/session.h"

namespace prep {

enum class RemapAnswer { kScanOnly, kReassign, kCancel };

// What a scan command asks before and between its runs, and what shows a run: the screen's
// menus, dialogs and window, or the answers a command line gave up front.
class ScanQuestions {
 public:
  virtual ~ScanQuestions() = default;
  virtual void CommandStarts(const ScanJob& job) { (void)job; }
  // The area into job (WholeUnit or PartitionArea); false cancels the command.
  virtual bool ChooseArea(ScanJob& job) = 0;
  // Not asked of an optical drive of kind R.
  virtual RemapAnswer RemapPermission() = 0;
  // Starts the listing, or leaves it off; false cancels the command.
  virtual bool OpenListing(const ScanJob& job, ScanListing& listing) = 0;
  // The typed confirmation of the write-and-compare scan; false cancels the command.
  virtual bool ConfirmWriteScan() = 0;
  // What shows the runs; asked once, after every confirmation.
  virtual ScanProgress& Progress(const ScanTarget& target, ScanListing& listing) = 0;
  virtual void FirstRunEnded(const ScanJob& job) { (void)job; }
  // "errs found, remap?": after a run without reassignment that entered bad blocks.
  virtual bool RemapAfterErrors() = 0;
  // A write-and-compare scan of a partitioned unit went over its whole area.
  virtual void CompScanSucceeded() {}
};

// The whole scan command on the current drive, after the menu's odd-blocks guard let it pass.
// Results stay in the session: remap, remap_owner, partition_errors, scan_finished and
// comp_scan_done; the drive's figures are sets.fc_new's. Answers what the command found.
ScanResults RunScan(Session& s, ScanKind kind);
// The same command with its questions answered by `questions`.
ScanResults RunScan(Session& s, ScanKind kind, ScanQuestions& questions);

// The current drive as a scan sees it: its address and kind, the block size and block count
// of its settings (fc_new; the count as blocks, the last block address + 1), its own block
// size and its partitions.
ScanTarget ScanTargetOf(Session& s);

// The scan areas of the current drive. The whole unit: blocks 0 up to the last block address,
// which is what the block count of the settings holds (the unit's 05h figure, stored
// unchanged).
void WholeUnit(Session& s, ScanJob& job);
// A partition's blocks by the unit's own block size: its first block and its last. False for a
// partition number the drive does not have, a block size the table cannot describe, an entry
// that ends where it starts (or before), or one that reaches past the unit's last block.
bool PartitionArea(Session& s, int partition, ScanJob& job);

}  // namespace prep
