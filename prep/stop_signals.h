// SIGINT and SIGTERM during a command-line scan: the first one asks the scan to stop after the
// command it is in (as ESC does on the screen), so the listing and the reports still tell what
// was found; a second one ends the process as the signal does by default.
#pragma once

namespace prep {

// Installs the handlers and clears the request.
void CatchStopSignals();
bool StopSignalled();
// The signal that asked for the stop (0: none).
int StopSignal();

}  // namespace prep
