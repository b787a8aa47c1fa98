// The Linux side of every program's command line: `--help` and `--version`, which are answered
// before anything else starts (no machine file is read, no terminal is needed), and the `--`
// options a program takes besides its DOS switches. Arguments that do not begin with "--" are
// left in their order for the program (the DOS switches such as /HI, QTAPE's digit, tapehost's
// command), as is everything behind a lone "--".
#pragma once
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace boot {

// The suite's version, as the build gives it.
std::string_view SuiteVersion();

// One `--` option of a program besides --help and --version.
struct LongOption {
  std::string_view name;        // without the dashes: "length"
  std::string_view value_name;  // "N" for `--length N` (or `--length=N`); empty: a flag
  std::string_view help;        // one line for --help
};

// What a program tells about its command line.
struct ProgramUsage {
  // The synopsis and the DOS switches, as --help prints them after "usage: ".
  std::string_view text;
  std::span<const LongOption> options = {};
  // Exit status of a command line with an unknown or incomplete `--` option.
  int usage_error_status = 1;
};

struct CommandLine {
  std::string program;  // argv[0]'s base name: the name the user typed
  std::string argv0;    // argv[0] as it came
  std::vector<std::string> arguments;
  std::vector<std::pair<std::string, std::string>> options;  // name, value ("" for a flag)

  bool Has(std::string_view name) const;
  // The value of the option's last occurrence.
  std::optional<std::string> Value(std::string_view name) const;
  // The values of every occurrence, in order (an option that may be repeated).
  std::vector<std::string> Values(std::string_view name) const;
  // The arguments as DOS hands them to a program: each behind one blank (" /HI /M").
  std::string DosTail() const;
};

struct ParsedCommandLine {
  CommandLine line;
  // Set when the process is to end at once: after --help or --version (0), or after a wrong
  // `--` option (usage_error_status), the text printed.
  std::optional<int> exit_status;
};

// Reads argv; --help and --version win wherever they stand before a lone "--". The help goes
// to out, a usage error to err (as "NAME: unknown option --x; see NAME --help").
ParsedCommandLine ParseCommandLine(int argc, const char* const* argv, const ProgramUsage& usage,
                                   std::FILE* out = stdout, std::FILE* err = stderr);

// argv[0]'s base name ("zamutil" for "build/bin/zamutil"); "program" when it is missing.
std::string TypedName(const char* argv0);

}  // namespace boot
