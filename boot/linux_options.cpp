/*
 * Splits a Linux command line into `--` options and the arguments meant for the DOS program.
 * ParseCommandLine first looks for --help and --version, then sorts the rest into a CommandLine,
 * checking each option against the program's ProgramUsage. A set exit_status tells the caller to
 * end at once, and the line may then be only partly filled. The CommandLine methods afterwards
 * answer from the stored copies.
 */
#include "boot/linux_options.h"

#include <algorithm>

#ifndef ZAM_VERSION
#error "ZAM_VERSION comes from the build (the project's version)"
#endif

namespace boot {
namespace {

constexpr std::string_view kEndOfOptions = "--";

// Longer than two characters, so a lone "--" is no option; neither is "-x" with a single dash.
bool IsLongOption(std::string_view arg) { return arg.size() > 2 && arg.substr(0, 2) == "--"; }

// The result points into the array behind usage.options and lives as long as that array; null
// means the name is unknown.
const LongOption* FindOption(const ProgramUsage& usage, std::string_view name) {
  for (const LongOption& option : usage.options) {
    if (option.name == name) return &option;
  }
  return nullptr;
}

void PrintHelp(const ProgramUsage& usage, std::FILE* out) {
  std::string text = "usage: " + std::string(usage.text);
  if (!text.ends_with('\n')) text += '\n';
  text += "\nOptions:\n";
  const auto line = [&text](std::string left, std::string_view help) {
    // Pads the left column to 20 characters but keeps at least two blanks before the help:
    // "--length N" (10) grows to 20, while a text of 25 grows to 27.
    left.resize(std::max<size_t>(left.size() + 2, 20), ' ');
    text += "  " + left + std::string(help) + "\n";
  };
  for (const LongOption& option : usage.options) {
    std::string left = "--" + std::string(option.name);
    if (!option.value_name.empty()) left += " " + std::string(option.value_name);
    line(left, option.help);
  }
  line("--help", "show this text and end");
  line("--version", "show the suite's version and end");
  std::fputs(text.c_str(), out);
}

}  // namespace

std::string_view SuiteVersion() { return ZAM_VERSION; }

std::string TypedName(const char* argv0) {
  if (argv0 == nullptr || *argv0 == '\0') return "program";
  std::string_view name(argv0);
  while (name.size() > 1 && name.back() == '/') name.remove_suffix(1);
  // Trailing slashes are gone by now, so "bin/zam/" gives "zam". A bare "/" stays as it is, since
  // nothing follows its slash.
  const size_t slash = name.rfind('/');
  if (slash != std::string_view::npos && slash + 1 < name.size()) name.remove_prefix(slash + 1);
  return std::string(name);
}

bool CommandLine::Has(std::string_view name) const {
  return std::any_of(options.begin(), options.end(),
                     [name](const auto& option) { return option.first == name; });
}

std::optional<std::string> CommandLine::Value(std::string_view name) const {
  // Searched from the back so that a repeated option's last value wins. A flag that was given
  // yields an empty string, and nullopt means the option was absent.
  for (auto it = options.rbegin(); it != options.rend(); ++it) {
    if (it->first == name) return it->second;
  }
  return std::nullopt;
}

std::vector<std::string> CommandLine::Values(std::string_view name) const {
  std::vector<std::string> values;
  for (const auto& [option, value] : options) {
    if (option == name) values.push_back(value);
  }
  return values;
}

std::string CommandLine::DosTail() const {
  std::string tail;
  // No quoting is added, so an argument with a blank inside looks like two in the tail. Without
  // arguments the tail is empty.
  for (const std::string& argument : arguments) tail += " " + argument;
  return tail;
}

ParsedCommandLine ParseCommandLine(int argc, const char* const* argv, const ProgramUsage& usage,
                                   std::FILE* out, std::FILE* err) {
  ParsedCommandLine parsed;
  CommandLine& line = parsed.line;
  // argc may be 0, in which case argv[0] is not used as a name.
  line.program = TypedName(argc > 0 ? argv[0] : nullptr);
  if (argc > 0 && argv[0] != nullptr) line.argv0 = argv[0];

  // --help and --version first: they answer whatever else the line holds.
  for (int i = 1; i < argc && argv[i] != kEndOfOptions; ++i) {
    // This pass does not know which words are option values, so "--length --help" prints the help
    // too.
    const std::string_view arg = argv[i];
    if (arg == "--help") {
      PrintHelp(usage, out);
      parsed.exit_status = 0;
      return parsed;
    }
    if (arg == "--version") {
      std::fprintf(out, "%s (ZAM suite) %s\n", line.program.c_str(), ZAM_VERSION);
      parsed.exit_status = 0;
      return parsed;
    }
  }

  // Prints the problem and returns the result with the usage error status, so a caller can write
  // `return refuse(...)`.
  const auto refuse = [&](const std::string& problem) {
    std::fprintf(err, "%s: %s; see %s --help\n", line.program.c_str(), problem.c_str(),
                 line.program.c_str());
    parsed.exit_status = usage.usage_error_status;
    return parsed;
  };
  bool options_ended = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (options_ended || !IsLongOption(arg)) {
      if (!options_ended && arg == kEndOfOptions) {
        // The first lone "--" is dropped; from here on everything is an argument, a second "--"
        // included.
        options_ended = true;
      } else {
        line.arguments.emplace_back(arg);
      }
      continue;
    }
    const size_t equals = arg.find('=');
    // For "--length=5" the sign is at index 8, so the name is the 6 characters from index 2 and
    // the value is "5". Only the first sign splits, so a value may hold more of them.
    const std::string_view name = arg.substr(2, equals == std::string_view::npos ? arg.npos
                                                                                 : equals - 2);
    const LongOption* option = FindOption(usage, name);
    if (option == nullptr) return refuse("unknown option --" + std::string(name));
    if (option->value_name.empty()) {
      if (equals != std::string_view::npos) {
        return refuse("--" + std::string(name) + " takes no value");
      }
      line.options.emplace_back(name, "");
    } else if (equals != std::string_view::npos) {
      // "--length=" is accepted with an empty value.
      line.options.emplace_back(name, arg.substr(equals + 1));
    } else if (i + 1 < argc) {
      // The next word is taken as the value whatever it looks like, even with leading dashes, and
      // the increment keeps it from being read again.
      line.options.emplace_back(name, argv[++i]);
    } else {
      return refuse("--" + std::string(name) + " needs a value " +
                    std::string(option->value_name));
    }
  }
  return parsed;
}

}  // namespace boot
