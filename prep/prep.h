// ZAMPREP: the drive preparation program (format, drive settings, surface scans, erase).
#pragma once

namespace pc {
class Pc;
}

namespace prep {

// The whole program on the machine: start-up, the about box, the Drives menu, the end (a
// normal end, or the machine restarted after a format or a write-and-compare scan).
void Run(pc::Pc& machine);

}  // namespace prep
