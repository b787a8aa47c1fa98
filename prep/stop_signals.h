// SIGINT and SIGTERM during a command-line scan: the first one asks the scan to stop after the
// command it is in (as ESC does on the screen), so the listing and the reports still tell what
// was found; a second one ends the process as the signal does by default.
#pragma once

namespace prep {

// Who runs the scan: the process itself, or a child process of a several-unit scan, whose
// parent passes a stop signal on. A child takes a signal from its parent that comes after a
// stop was already asked for as the same request arriving twice (sent to the whole process
// group and passed on by the parent), not as the second signal that ends it at once.
enum class StopRole { kAlone, kChild };

// Installs the handlers and clears the request.
void CatchStopSignals(StopRole role = StopRole::kAlone);
bool StopSignalled();
// The signal that asked for the stop (0: none).
int StopSignal();
// Whether that signal was sent by a process (kill), not by the terminal (Ctrl-C reaches every
// process of the foreground group by itself).
bool StopSentByProcess();

}  // namespace prep
