// The Drives menu and the three option menus of a drive, with the guard that refuses the scans
// and the erase on a drive whose figures do not add up.
#pragma once
#include "drive/mode_pages.h"
#include "drive/units.h"
#include "prep/session.h"

namespace prep {

// Runs until the user leaves it with ESC. With no drives the window says so and waits for ESC.
void DrivesMenu(Session& s);

// The current drive's Format Options menu (its sets loaded on entry), and the two below it.
void FormatOptionsMenu(Session& s);
void ConfigurationOptionsMenu(Session& s);
void ScanOptionsMenu(Session& s);

// "odd num blocks": the unit's figures fall below its capacity (OddBlocksCheck), the edited
// block count is not positive, or the edited block size differs from the one the drive
// reported (a block size not yet formatted, after a restore or a failed format).
bool OddBlocks(const drive::UnitInfo& unit, const drive::FormatConfig& fc_new);
// The guard before the scans and the erase: true when it refused (and said so).
bool OddBlocksRefused(Session& s);
// The refusal itself: "odd num blocks" with its help page.
void OddBlocksAlert(Session& s);

}  // namespace prep
