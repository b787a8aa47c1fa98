// ZAMPREP scanning one unit, for the scan benchmarks: the real program on the emulated PC, its
// keys typed through the front end (the terminal one on a pseudo-terminal, or the headless one),
// and the time from each scan's first command to the alarm at its end (the menus, dialogs and
// the alarm's own pauses are not counted).
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace scanbench {

enum class Front { kTerminal, kHeadless };
enum class Kind { kVerify, kSurface, kComp };

// Seconds of `scans` scans of the whole of unit 0.0 of the machine file in `folder` (zam.ini),
// one after another in one run of the program (back to the Scan Options menu and the same item
// again after each), summed; a negative value when a scan did not run to its end.
double ProgramScans(const std::filesystem::path& folder, Kind kind, Front front, int scans);

// What a command wrote (stdout and stderr); false when it could not run or failed.
bool CommandOutput(const std::string& command, std::string& out);
// Seconds of a program run directly (no shell; its output discarded), from its start to its
// exit, or a negative value when it failed.
double TimeProgram(const std::vector<std::string>& argv);
// Seconds that dd reports for its own copy ("... copied, 0.107 s, ..."), or a negative value.
double DdSeconds(const std::string& arguments);

// The median of values and their spread (largest - smallest) over the median.
struct Summary {
  double median = 0;
  double spread = 0;
};
Summary Summarise(std::vector<double> values);

}  // namespace scanbench
