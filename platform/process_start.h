// What every program of the suite does first, before it opens any file: a write beyond the
// file size limit (ulimit -f) fails with EFBIG and takes the program's usual error path (a
// failed save leaves the old file whole) instead of killing the process with SIGXFSZ halfway
// through a replacement, with the terminal still taken over. Called by boot::RunMain and by
// the programs that start without it (qtape, tapehost).
#pragma once

namespace pc {

void StartProcess();

}  // namespace pc
