// The main menu's functions. Each starts from the drawn menu screen, runs until the user goes back,
// and leaves the program state of the current unit as the program rules say.
#pragma once
#include "zamutil/session.h"

namespace zamutil {

void ShowPartitions(Session& s);        // item 2
void ViewBlocks(Session& s);            // item 3
void SaveLoadBlocks(Session& s);        // item 4
void CopyDriveOrPartition(Session& s);  // item 5
void ShowDeviceInfo(Session& s);        // item 6

}  // namespace zamutil
