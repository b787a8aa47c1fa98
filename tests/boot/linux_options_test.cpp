// The `--` options of the programs' command lines: --help and --version answered wherever they
// stand, a program's own options with their values, the DOS switches left alone and in order,
// and the errors a user meets.
#include "boot/linux_options.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace boot {
namespace {

// Runs ParseCommandLine on a small option table and compares the outcome with exact text. Parse
// supplies the program name and two temporary files, then returns the result together with
// whatever was written to each stream. Tests look at exit_status first: when it is set, the
// command line ends the program and the captured text matters; when it is empty, the parsed line
// holds the arguments and option values.
constexpr LongOption kOptions[] = {
    {"length", "N", "cut to N bytes"},
    {"unit", "C.T", "a unit; may be repeated"},
    {"yes", "", "change the drive"},
};
// The last field is the exit status for a wrong option, which the error cases below expect as 2.
const ProgramUsage kUsage{"demo [/HI] D\nA program.\n", kOptions, 2};

struct Parsed {
  ParsedCommandLine result;
  std::string out;
  std::string err;
};

// Rewinding is needed because writing left the position at the end. The stream is closed here, so
// a caller must not use it again.
std::string Drain(std::FILE* f) {
  std::rewind(f);
  std::string text;
  char chunk[256];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) text.append(chunk, n);
  std::fclose(f);
  return text;
}

Parsed Parse(std::vector<const char*> args) {
  // A full path shows that messages carry only the base name, demo. No null pointer closes the
  // array, so the count alone marks its end.
  args.insert(args.begin(), "/usr/local/bin/demo");
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  Parsed p;
  p.result = ParseCommandLine(static_cast<int>(args.size()), args.data(), kUsage, out, err);
  p.out = Drain(out);
  p.err = Drain(err);
  return p;
}

TEST(LinuxOptions, HelpAndVersionWinWhereverTheyStand) {
  // In the second set --bogus stands before --help, yet the status stays 0 and stderr stays empty.
  for (const auto& args : std::vector<std::vector<const char*>>{
           {"--help"}, {"/HI", "--bogus", "--help"}, {"3", "--length", "5", "--help"}}) {
    const Parsed p = Parse(args);
    ASSERT_TRUE(p.result.exit_status);
    EXPECT_EQ(*p.result.exit_status, 0);
    EXPECT_EQ(p.out.rfind("usage: demo [/HI] D\nA program.\n", 0), 0u) << p.out;
    // Descriptions line up at column 22, counted from 0: "  --length N" takes 12 characters and 10
    // spaces follow.
    for (const char* line : {"  --length N          cut to N bytes\n", "  --yes               ",
                             "  --help  ", "  --version  "}) {
      EXPECT_NE(p.out.find(line), std::string::npos) << line << "\n" << p.out;
    }
    EXPECT_EQ(p.err, "");
  }
  const Parsed v = Parse({"/M", "--version"});
  ASSERT_TRUE(v.result.exit_status);
  EXPECT_EQ(*v.result.exit_status, 0);
  EXPECT_EQ(v.out, "demo (ZAM suite) " + std::string(SuiteVersion()) + "\n");
  EXPECT_FALSE(SuiteVersion().empty());
}

TEST(LinuxOptions, ProgramOptionsAndDosSwitches) {
  // The lone -- is dropped and ends option parsing, so the --help and --length behind it become
  // plain arguments.
  const Parsed p = Parse({"/hi", "--length", "512", "3", "--unit=0.1", "--yes", "--unit", "0.2",
                          "/K:KEYS", "--", "--help", "--length"});
  ASSERT_FALSE(p.result.exit_status) << p.err;
  const CommandLine& line = p.result.line;
  EXPECT_EQ(line.program, "demo");
  EXPECT_EQ(line.arguments, (std::vector<std::string>{"/hi", "3", "/K:KEYS", "--help", "--length"}));
  EXPECT_EQ(line.DosTail(), " /hi 3 /K:KEYS --help --length");
  EXPECT_EQ(line.Value("length"), "512");
  EXPECT_EQ(line.Values("unit"), (std::vector<std::string>{"0.1", "0.2"}));
  // For a repeated option, Value answers the last one given, while Values keeps them all in order.
  EXPECT_EQ(line.Value("unit"), "0.2");
  EXPECT_TRUE(line.Has("yes"));
  EXPECT_FALSE(line.Has("help"));
  EXPECT_FALSE(line.Value("missing"));
  // A single dash and a lone "--" are no options.
  const Parsed plain = Parse({"-", "/P:FF"});
  ASSERT_FALSE(plain.result.exit_status);
  EXPECT_EQ(plain.result.line.DosTail(), " - /P:FF");
}

TEST(LinuxOptions, WrongOptionsEndWithTheProgramsUsageStatus) {
  struct Case {
    std::vector<const char*> args;
    const char* err;
  };
  // Option names are case-sensitive, and the missing-value message takes its N from the table.
  const Case cases[] = {
      {{"--bogus"}, "demo: unknown option --bogus; see demo --help\n"},
      {{"3", "--length"}, "demo: --length needs a value N; see demo --help\n"},
      {{"--yes=1"}, "demo: --yes takes no value; see demo --help\n"},
      {{"--Help"}, "demo: unknown option --Help; see demo --help\n"},
  };
  for (const Case& c : cases) {
    const Parsed p = Parse(c.args);
    ASSERT_TRUE(p.result.exit_status) << c.err;
    EXPECT_EQ(*p.result.exit_status, 2);
    EXPECT_EQ(p.err, c.err);
    EXPECT_EQ(p.out, "");
  }
}

TEST(LinuxOptions, TheTypedNameIsArgvZerosBaseName) {
  EXPECT_EQ(TypedName("build/bin/zamutil"), "zamutil");
  EXPECT_EQ(TypedName("zu"), "zu");
  // A trailing slash is ignored; an empty or null name falls back to "program".
  EXPECT_EQ(TypedName("/opt/zam/bin/qtape/"), "qtape");
  EXPECT_EQ(TypedName(""), "program");
  EXPECT_EQ(TypedName(nullptr), "program");
}

}  // namespace
}  // namespace boot
