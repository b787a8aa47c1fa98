// ZAMPREP's scan from the command line: `--scan verify|surface|comp --unit C.T ...` runs the
// Scan Options menu's scan command on a unit without the screen (no terminal needed), writes
// the listing, a JSON report and a surface map as asked, prints one summary line per unit on
// stdout and answers 0 (no bad block), 1 (bad blocks found) or 2 (an error, a refusal or a
// scan that did not finish). Several units run in processes of their own at once.
#pragma once
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "boot/boot.h"
#include "boot/linux_options.h"
#include "drive/driver.h"
#include "prep/scan_engine.h"

namespace prep {

constexpr int kScanClean = 0;
constexpr int kScanFoundBadBlocks = 1;
constexpr int kScanFailed = 2;

// The `--` options of the scan, for zamprep's --help.
std::span<const boot::LongOption> ScanLongOptions();
// Whether the command line asks for a scan (its usage errors then answer kScanFailed).
bool AsksForScan(int argc, const char* const* argv);

struct ScanCommandLine {
  ScanKind kind = ScanKind::kVerify;
  std::vector<drive::UnitAddress> units;
  int partition = 0;
  std::string listing, json, map;  // empty: not written
  bool remap = false;
  bool yes = false;
};

// Reads and checks the scan's options; nullopt with the problem in *error.
std::optional<ScanCommandLine> ReadScanCommandLine(const boot::CommandLine& line,
                                                   std::string* error);

// Whether the line holds any of the scan's options (an error without --scan).
std::optional<std::string> ScanOptionWithoutScan(const boot::CommandLine& line);

// The whole command: the checks, then one unit in this process or several in child processes.
// Messages go to stderr as "NAME: ...", the summary to stdout.
int RunScanCommand(const boot::CommandLine& line, const boot::ProgramSpec& program);

// A file name of one unit's output when several units are scanned: the unit before the
// extension ("scan.json" of unit 0.1 is "scan-0.1.json").
std::string NameForUnit(const std::string& name, drive::UnitAddress address);

// One unit's scan in this process: boots a machine whose driver opens that unit only.
int ScanOneUnit(const ScanCommandLine& options, drive::UnitAddress address,
                const boot::CommandLine& line, const boot::ProgramSpec& program);
// Several units, each in a child process running ScanOneUnit; the worst status of them.
int ScanUnitsInParallel(const ScanCommandLine& options, const boot::CommandLine& line,
                        const std::filesystem::path& machine_file);

// The environment variable that tells a child process it runs for a parent: it then writes
// "progress DONE TOTAL BLOCK_SIZE" lines on stdout for the parent's progress bar.
constexpr char kScanChildVariable[] = "ZAMPREP_SCAN_CHILD";

}  // namespace prep
