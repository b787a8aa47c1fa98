// The surface scans of the Scan Options menu: verify, read, and write-and-compare, over the
// whole unit or one partition, with the bad blocks counted per partition, listed, entered in
// the session's reassignment list and, with permission, reassigned.
#pragma once
#include "prep/scan_engine.h"
#include "prep/session.h"

namespace prep {

// The whole scan command on the current drive, after the menu's odd-blocks guard let it pass.
// Results stay in the session: remap, remap_owner, partition_errors, scan_finished and
// comp_scan_done; the drive's figures are sets.fc_new's. Answers what the command found.
ScanResults RunScan(Session& s, ScanKind kind);

// The current drive as a scan sees it: its address and kind, the block size and block count
// of its settings (fc_new; the count as blocks, the last block address + 1), its own block
// size and its partitions.
ScanTarget ScanTargetOf(Session& s);

}  // namespace prep
