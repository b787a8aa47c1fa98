// The surface scans of the Scan Options menu: verify, read, and write-and-compare, over the
// whole unit or one partition, with the bad blocks counted per partition, listed, entered in
// the session's reassignment list and, with permission, reassigned.
#pragma once
#include <cstdint>

#include "prep/session.h"

namespace prep {

enum class ScanKind : uint8_t {
  kVerify = 0,   // VERIFY(10), no data moved; Scan Options item 3
  kSurface = 1,  // READ(10); item 1
  kComp = 2,     // WRITE(10) of zeros, then READ(10) and compare; item 2
};

// The whole scan command on the current drive, after the menu's odd-blocks guard let it pass.
// Results stay in the session: remap, remap_owner, partition_errors, scan_finished and
// comp_scan_done; the drive's figures are sets.fc_new's.
void RunScan(Session& s, ScanKind kind);

}  // namespace prep
