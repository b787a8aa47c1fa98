// The drive's five parameter sets (block size, interleave, ARRE, AWRE, retry count) read from
// page 1 and the format page (3, or 20h for kinds S and H) in the four page-control forms, with
// the raw answers kept; and the save that writes the edited settings back with MODE SELECT.
#pragma once
#include <cstdint>

#include "drive/mode_pages.h"
#include "prep/session.h"

namespace prep {

// Page control of MODE SENSE: 0 current, 1 changeable, 2 default, 3 saved.
enum class PageForm : uint8_t { kCurrent = 0, kChangeable = 1, kDefault = 2, kSaved = 3 };

// Reads page 1 and the format page in one form into `config` and the form's page pair (the
// current form into both current pairs); a page that fails leaves its copy as it was. Answers
// true when both reads succeeded; `format_mode_ok` tells whether the format page is in the mode
// the device kind expects.
bool ReadFormatConfig(Session& s, PageForm form, drive::FormatConfig& config, bool& format_mode_ok);

// Fills the five sets and the copies from the current drive; a failed saved, default or
// changeable read falls back to the current values. from_menu (the Format Options entry) takes
// the block counts from the unit.
void LoadFormatConfigs(Session& s, bool from_menu);

// On entry into a drive's Format Options menu: the copies of the previous drive cleared and the
// current set started from the unit, the device kind looked up, the sets loaded, then the
// capacity correction (its figures reaching the current and edited sets) and the default block
// size for an invalid one. `format_mode_ok` then tells whether the format page is in the mode
// the kind expects (the menu says so when it is not).
void LoadDriveSettings(Session& s);

// Writes the edited settings: page 1 from the current page-1 copy (on failure again with its
// page length cleared, which most drives take as the header and block descriptor alone: then
// "only saved block size" and the format page is not sent), then the format page. The sets are
// read back (the edited set and the current pair kept), the failure, if any, shown with its
// sense texts, and resend_pages set. Answers 0 or the last MODE SELECT's failure code.
drive::CommandResult SaveFormatConfig(Session& s);

// The format page of the current device kind.
uint8_t FormatPage(const Session& s);

}  // namespace prep
