// Formatting the current drive: the typed confirmation, the pending mode pages, FORMAT UNIT with
// the driver's own format as fallback, and the unit read again after success.
#pragma once
#include <cstdint>

#include "prep/session.h"

namespace prep {

// Format Options item 4 (skip_confirm false: the FORMAT WARNING input is asked) and the
// configuration table's save (skip_confirm true: no warning window, no keys queued). When
// s.resend_pages is set the current pages are sent first. On success sets s.drive_formatted,
// clears comp_scan_done, scan_finished, resend_pages and the remap list, probes the unit and
// reloads the sets.
void FormatDrive(Session& s, bool skip_confirm);

// FORMAT UNIT of the current drive (optical kinds: FmtData, no CmpLst, interleave 0), with the
// scan's reassignment list as its defect list when keep_list, else an empty one.
drive::CommandResult FormatUnitCommand(Session& s, uint16_t interleave, bool fmt_data,
                                       bool cmp_list, bool keep_list);
// The driver's own format (function 07h) with the interleave, 0 for optical kinds. Answers the
// driver's error code, 0 on success.
uint8_t DriverFormatCommand(Session& s, uint16_t interleave);
// The question kind M drives get before their format; false when answered with button 2.
bool TahitiSetup(Session& s);

}  // namespace prep
