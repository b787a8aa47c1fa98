// Formatting the current drive: the typed confirmation, the pending mode pages, FORMAT UNIT with
// the driver's own format as fallback, and the unit read again after success.
#pragma once
#include "prep/session.h"

namespace prep {

// Format Options item 4 (skip_confirm false: the FORMAT WARNING input is asked) and the
// configuration table's save (skip_confirm true: no warning window, no keys queued). Reads and
// clears s.resend_pages (the current pages are sent first when it is set). On success sets
// s.drive_formatted, clears comp_scan_done, scan_finished, resend_pages and the remap list,
// probes the unit and reloads the sets.
void FormatDrive(Session& s, bool skip_confirm);

}  // namespace prep
