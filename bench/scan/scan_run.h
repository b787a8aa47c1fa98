// ZAMPREP scanning one unit, for the scan benchmarks: the real program on the emulated PC, its
// keys typed through the front end (the terminal one on a pseudo-terminal, or the headless one),
// and the time from the scan's first command to the alarm at its end (the menus, dialogs and
// the alarm's own pauses are not counted).
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace scanbench {

enum class Front { kTerminal, kHeadless };
enum class Kind { kVerify, kSurface, kComp };

// Seconds of one scan of the whole of unit 0.0 of the machine file in `folder` (zam.ini), or a
// negative value when the scan did not run to its end.
double ProgramScan(const std::filesystem::path& folder, Kind kind, Front front);

// What a shell command wrote (stdout and stderr); false when it could not run or failed.
bool CommandOutput(const std::string& command, std::string& out);
// Seconds of a shell command (its output discarded), or a negative value when it failed.
double TimeCommand(const std::string& command);
// Seconds that dd reports for its own copy ("... copied, 0.107 s, ..."), or a negative value.
double DdSeconds(const std::string& arguments);

// The median of values and their spread (largest - smallest) over the median.
struct Summary {
  double median = 0;
  double spread = 0;
};
Summary Summarise(std::vector<double> values);

}  // namespace scanbench
