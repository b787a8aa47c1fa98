// ZAMPREP.EXE: the drive preparation program on the emulated PC, and its scan from the
// command line.
#include <cstdio>

#include "boot/boot.h"
#include "prep/prep.h"
#include "prep/scan_cli.h"

namespace {

// Chooses between two ways of running: a surface scan without the screen, or the interactive
// program on the emulated machine. Both share one usage text and one parser, so the choice is made
// from the raw arguments before anything is parsed.
constexpr std::string_view kUsage =
    R"(zamprep [/HI] [/M] [/KEEPSCREEN] [/DBUG] [/K | /K:FILE] [/D:MS] [/S:FILE]
       zamprep --scan verify|surface|comp --unit C.T [--unit C.T ...] [--partition N]
               [--listing FILE] [--json FILE] [--map FILE.png] [--remap] [--yes]
The drive preparation program: lists the disk and optical drives of the machine's driver and
offers, for each one, its settings, surface scans, the defects found, erase and format.
With --scan it runs one surface scan without the screen (no terminal needed) and ends with
status 0 when no bad block was found, 1 when some were, 2 on an error; comp (write zeros and
read them back) and --remap change the drive and need --yes.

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
  const bool scan = prep::AsksForScan(argc, argv);
  // The status for a bad command line depends on the mode, which is why the scan test comes first:
  // in a scan, 1 already means that bad blocks were found.
  const boot::ProgramUsage usage{kUsage, prep::ScanLongOptions(), scan ? prep::kScanFailed : 1};
  const boot::ProgramSpec program{
      "ZAMPREP.EXE", usage, {"ZAMPREP.MNU", "ZAMPREP.HLP", "ZAMPREP.MO"}};
  const boot::ParsedCommandLine parsed = boot::ParseCommandLine(argc, argv, usage);
  // A status set here means that parsing has settled the run, so neither mode starts.
  if (parsed.exit_status) return *parsed.exit_status;
  if (scan) return prep::RunScanCommand(parsed.line, program);
  // The parser is given the scan's long options in both modes, so one used without --scan gets
  // past it and is refused here with status 1.
  if (const auto problem = prep::ScanOptionWithoutScan(parsed.line)) {
    std::fprintf(stderr, "%s: %s; see %s --help\n", parsed.line.program.c_str(), problem->c_str(),
                 parsed.line.program.c_str());
    return 1;
  }
  return boot::RunMain(parsed.line, program, [](pc::Pc& machine) { prep::Run(machine); });
}
