// Drives with a removable medium (device type 80h): the medium loaded and locked in before the
// drive's menus open, and unlocked and ejected after them.
#pragma once
#include "prep/session.h"

namespace prep {

// Unlock calls in a row that may fail after a successful stop before the user is asked.
constexpr int kUnlockTries = 3;

// Loads the medium and locks it in, asking "insert media" until that works or the user cancels
// (button 2). True when a medium is locked in.
bool InsertMedia(Session& s);
// Stops the drive and unlocks the medium; a stop that fails, or kUnlockTries unlocks that fail
// in a row, ask "unlock msg", whose button 1 gives up.
void UnlockMedia(Session& s);
// After the drive's menus: unlock, then eject until it works or "unlock err" is answered with
// button 1; after the eject the medium is unlocked once more.
void ReleaseMedia(Session& s);

}  // namespace prep
