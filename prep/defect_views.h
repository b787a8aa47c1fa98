// The views of the last scan's results: the bad blocks per partition, then one listed block at
// a time with the partition that holds it.
#pragma once
#include "prep/session.h"

namespace prep {

// Scan Options item 4. Reads only s.scan_finished, s.partition_errors, s.remap and the current
// drive's partitions; changes nothing.
void ViewDefects(Session& s);

}  // namespace prep
