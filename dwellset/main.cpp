// DWELLSET.EXE: the bus timing utility on the emulated PC.
#include "boot/boot.h"
#include "dwellset/dwellset.h"

namespace {

// In a raw string the line breaks and leading blanks are part of the text, and the backslash of
// C:\ZAMBIO.SYS needs no doubling.
constexpr std::string_view kUsage =
    R"(dwellset [/LS FILE] [/HI] [/M] [/KEEPSCREEN] [/D | /D:N] [/K | /K:FILE]
Edits the Bus On and Bus Off times (in steps of 125 ns) in the driver file, C:\ZAMBIO.SYS of
the machine unless another file is chosen.

  /LS FILE     (first, in capitals) show the screen image FILE at start
  /HI          43 or 50 lines
  /M           black and white
  /KEEPSCREEN  start on the screen as it is
  /D, /D:N     show the byte positions and the file's length (N: the level, low byte);
               /D:N is also the delay in milliseconds between played keys
  /K, /K:FILE  play keys back from DWELLSET.KYS or FILE (.KYS added when it has no dot)
The machine is the file $ZAM_CONFIG, else ./zam.ini, else the demo machine in $ZAM_HOME
(~/.local/share/zam). See dwellset(1).
)";

}  // namespace

// The lambda is the bridge between the two halves: boot::RunMain supplies the machine and
// dwellset::Run works on it. What RunMain returns becomes the process's exit status.
int main(int argc, char** argv) {
  const boot::ProgramSpec program{"DWELLSET.EXE", {kUsage}, {"DWELLSET.MNU"}};
  return boot::RunMain(argc, argv, program, [](pc::Pc& machine) { dwellset::Run(machine); });
}
