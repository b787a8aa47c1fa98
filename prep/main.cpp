// ZAMPREP.EXE: the drive preparation program on the emulated PC.
#include "boot/boot.h"
#include "prep/prep.h"

namespace {

constexpr std::string_view kUsage =
    R"(zamprep [/HI] [/M] [/KEEPSCREEN] [/DBUG] [/K | /K:FILE] [/D:MS] [/S:FILE]
The drive preparation program: lists the disk and optical drives of the machine's driver and
offers, for each one, its settings, surface scans, the defects found, erase and format.

  /HI          43 or 50 lines
  /M           monochrome colours
  /KEEPSCREEN  the menus open even when the about box is left with ESC
  /DBUG        stack and heap figures on the status line; MODE SELECT and FORMAT UNIT on LPT1
  /K, /K:FILE  play keys back from ZAMPREP.KYS or FILE (.KYS added when it has no dot)
  /D:MS        wait MS milliseconds between played keys (500)
  /S:FILE      show the screen image FILE at start
/HI, /M, /KEEPSCREEN and /DBUG count in any letter case, the others in capitals. The machine
is the file $ZAM_CONFIG, else ./zam.ini, else the demo machine in $ZAM_HOME
(~/.local/share/zam). See zamprep(1).
)";

}  // namespace

int main(int argc, char** argv) {
  const boot::ProgramSpec program{
      "ZAMPREP.EXE", {kUsage}, {"ZAMPREP.MNU", "ZAMPREP.HLP", "ZAMPREP.MO"}};
  return boot::RunMain(argc, argv, program, [](pc::Pc& machine) { prep::Run(machine); });
}
