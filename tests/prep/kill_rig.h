// The built ZAMPREP run as a user runs it, on a pseudo-terminal of 80x25: keys are typed when
// texts appear on the screen, and the program is killed (SIGKILL) at a chosen point of its
// command stream, counted in lines of the driver's command log (one line per driver call,
// written when the call ends) or as a delay after the keys that start an operation.
#pragma once
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace preptest {

// Waits for a text on the screen, then types keys.
struct KeyStep {
  std::string wait_for;
  std::string keys;
  bool starts_operation = false;  // the keys start what the kill is aimed at
};

// Where the command stream of an unkilled run went: the log's lines when the operation's keys
// were typed and when the log came to rest after them, each line with the moment it was written
// (from the keys on).
struct Calibration {
  bool reached = false;  // every step's text appeared
  size_t start_lines = 0;
  size_t end_lines = 0;
  std::chrono::microseconds duration{0};
  std::vector<std::string> lines;                  // the whole log
  std::vector<std::chrono::microseconds> seen_at;  // of lines[start_lines..end_lines)
  std::string failure;                             // what was not seen, with the screen's text
};

// The kill: after the operation's keys, once the log has `log_lines` lines, `delay` later.
struct KillPoint {
  size_t log_lines = 0;
  std::chrono::microseconds delay{0};
};

// A kill point inside the run of a command that writes to the drive (FORMAT UNIT, REASSIGN
// BLOCKS, MODE SELECT, WRITE, the driver's format and write), drawn among those of the operation by
// `draw` (0 to 1, and another for the moment within it); nullopt when the operation has none.
std::optional<KillPoint> InsideAWrite(const Calibration& c, double draw, double moment);

struct KillOutcome {
  bool killed = false;  // the program was still running when the kill came
  std::string failure;  // a step not reached before the kill point, or a kill that never came
};

// ZAMPREP (from $ZAM_BIN) with ZAM_CONFIG = machine_file, in the machine file's folder. The
// driver log is driver.log beside it.
Calibration Calibrate(const std::filesystem::path& machine_file, const std::vector<KeyStep>& steps);
KillOutcome RunAndKill(const std::filesystem::path& machine_file, const std::vector<KeyStep>& steps,
                       KillPoint point);

// Rounds per kill test: ZAM_KILL_ROUNDS when set (for a longer run), else `usual`; and the seed
// of the kill points: ZAM_KILL_SEED when set, else taken from the clock (the test prints it).
int KillRounds(int usual);
uint32_t KillSeed();

// Terminal keys.
constexpr char kEnterKey[] = "\r";
constexpr char kEscKey[] = "\x1b";
constexpr char kDownKey[] = "\x1b[B";

}  // namespace preptest
