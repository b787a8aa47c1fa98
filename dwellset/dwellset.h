// DWELLSET: edits the Bus On and Bus Off times stored in the driver file.
#pragma once

namespace pc {
class Pc;
}

namespace dwellset {

// The whole program on the machine: start-up, file selection, the main menu, the end.
void Run(pc::Pc& machine);

}  // namespace dwellset
