// The machine configuration: INI syntax, [machine] keys and the messages of a bad file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>

#include "machine_fixture.h"
#include "platform/nearest_name.h"

namespace pc {
namespace {

using testing::TempFolder;
using testing::WriteHostFile;

TEST(IniFileTest, SectionsKeysCommentsAndQuotes) {
  const IniFile ini = IniFile::ParseText(
      "; the demo machine\n"
      "[Machine]\n"
      "Video = EGA   ; trailing comment\n"
      "# a whole-line comment\n"
      "lpt1 = \"my printer.txt\"\n"
      "name = \"a;b#c\"\n"
      "empty =\n"
      "[unit   1.2]\n"
      "image=disk.img\n",
      "/etc/zam/zam.ini");
  ASSERT_EQ(ini.sections.size(), 2u);
  const IniSection* machine = ini.Find("machine");
  ASSERT_NE(machine, nullptr);
  EXPECT_EQ(machine->line, 2);
  EXPECT_EQ(machine->Find("video")->value, "EGA");
  EXPECT_EQ(machine->Find("VIDEO")->line, 3);
  // The quotes are stripped and the space inside them stays. Within quotes ; and # are plain
  // characters, while the unquoted Video value above ends before its trailing comment.
  EXPECT_EQ(machine->Find("lpt1")->value, "my printer.txt");
  EXPECT_EQ(machine->Find("name")->value, "a;b#c");
  EXPECT_EQ(machine->Find("empty")->value, "");
  // The header holds three spaces between "unit" and "1.2"; the lookup uses one, so runs of blanks
  // in a section name must be folded.
  ASSERT_NE(ini.Find("unit 1.2"), nullptr);
  EXPECT_EQ(ini.Find("unit 1.2")->Find("image")->line, 9);
  // A relative name is taken from the folder of the INI file, not from the current folder; an
  // absolute name passes through unchanged.
  EXPECT_EQ(ini.Resolve("disk.img"), "/etc/zam/disk.img");
  EXPECT_EQ(ini.Resolve("/abs/x"), "/abs/x");
}

// Each bad file gives "file:line: problem" with the line of the fault.
TEST(IniFileTest, SyntaxErrorsNameTheLine) {
  struct Case {
    std::string text;
    int line;
    std::string problem_part;
  };
  const Case cases[] = {
      {"[machine\n", 1, "']'"},
      {"[machine]\nvideo vga\n", 2, "key = value"},
      {"video = vga\n", 1, "before any section"},
      {"[machine]\n= vga\n", 2, "key"},
      {"[machine]\nlpt1 = \"open\n", 2, "quoted"},
      {"[machine]\nbell = yes\n\nbell = no\n", 4, "twice"},
      {"[machine]\n[driver]\n[machine]\n", 3, "twice"},
      {"[]\n", 1, "no name"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      IniFile::ParseText(c.text, "/cfg/zam.ini");
      // ADD_FAILURE records the failure and continues, so one wrongly accepted text does not hide
      // the results of the cases after it.
      ADD_FAILURE() << "accepted";
    } catch (const ConfigError& e) {
      EXPECT_EQ(e.line(), c.line);
      EXPECT_NE(e.problem().find(c.problem_part), std::string::npos) << e.problem();
      // rfind with start position 0 can match only at the beginning, which makes this a "starts
      // with" test for the file:line: prefix.
      EXPECT_EQ(std::string(e.what()).rfind("/cfg/zam.ini:" + std::to_string(c.line) + ": ", 0), 0u)
          << e.what();
    }
  }
}

// Nothing is asserted about the result. The test fails if an exception other than ConfigError
// escapes or the process crashes, in the parser or in the step from sections to a configuration.
TEST(IniFileTest, ArbitraryTextEitherParsesOrFailsWithAConfigError) {
  // Lines built from the characters that matter to the parser, in random order.
  const std::string alphabet = "[]=;#\"\n\t abc.0123\r\xFF";
  // A fixed seed makes the run repeatable, so a failing text turns up again in the next run.
  uint32_t seed = 12345;
  for (int round = 0; round < 2000; ++round) {
    std::string text;
    const int length = static_cast<int>(seed % 60);
    for (int i = 0; i < length; ++i) {
      seed = seed * 1103515245u + 12345u;
      // The index comes from the upper bits because the low bits of a generator modulo 2^32 repeat
      // after short periods.
      text += alphabet[(seed >> 16) % alphabet.size()];
    }
    try {
      const IniFile ini = IniFile::ParseText(text, "/x/zam.ini");
      MachineConfig::FromIni(ini);
    } catch (const ConfigError&) {
    }
  }
}

class MachineConfigTest : public ::testing::Test {
 protected:
  // The text is parsed as though it were zam.ini in the temporary folder, without being written
  // there. Relative folders in a test's text therefore resolve below tmp.
  MachineConfig Load(const std::string& text) {
    return MachineConfig::FromIni(IniFile::ParseText(text, tmp.path() / "zam.ini"));
  }
  TempFolder tmp;
};

// The two drive folders are created first because a drive letter mapped to a missing folder is an
// error. The printer file has no such condition: its folder "out" does not exist and the value is
// still accepted.
TEST_F(MachineConfigTest, ReadsEveryMachineKey) {
  std::filesystem::create_directories(tmp.path() / "drive_c");
  std::filesystem::create_directories(tmp.path() / "data");
  const MachineConfig config = Load(
      "[machine]\nvideo = mono\nmouse = no\ndos = 3.3\nheap = 0x10000\nmemory = 512K\n"
      "lpt1 = out/printer.txt\nbell = off\nc = drive_c\nD = data\n"
      "[driver]\npresent = yes\n[unit 3.7]\ntype = tape\n");
  EXPECT_EQ(config.video, VideoAdapter::Mono);
  EXPECT_FALSE(config.mouse);
  EXPECT_EQ(config.dos_major, 3);
  // The minor version is held as two digits, as DOS reports it: "3.3" becomes 30, not 3.
  EXPECT_EQ(config.dos_minor, 30);
  // Sizes may be hexadecimal, as here (65536 bytes), or carry a K suffix, as memory does: 512K is
  // 512 * 1024 = 524288 bytes.
  EXPECT_EQ(config.heap_bytes, 0x10000u);
  EXPECT_EQ(config.conventional_bytes, 512u * 1024);
  EXPECT_EQ(config.lpt1, tmp.path() / "out" / "printer.txt");
  EXPECT_FALSE(config.bell);
  // Drive keys are stored under the upper-case letter whichever way they are written, "c" and "D"
  // alike.
  EXPECT_EQ(config.drives.at('C'), tmp.path() / "drive_c");
  EXPECT_EQ(config.drives.at('D'), tmp.path() / "data");
  EXPECT_NE(config.ini.Find("unit 3.7"), nullptr);  // kept for the driver
}

TEST_F(MachineConfigTest, DefaultsWithoutAMachineSection) {
  const MachineConfig config = Load("[driver]\n");
  EXPECT_EQ(config.video, VideoAdapter::Vga);
  EXPECT_EQ(config.heap_bytes, 400000u);
  EXPECT_EQ(config.dos_major, 6);
  EXPECT_EQ(config.dos_minor, 22);
  EXPECT_TRUE(config.lpt1.empty());
}

TEST_F(MachineConfigTest, BadValuesUnknownKeysAndSections) {
  struct Case {
    std::string text;
    int line;
    std::string problem_part;
  };
  // A number that is well formed but too large, such as 99999999999, must be reported as outside
  // the range, not as a malformed number. The two memory cases test both ends: 2048K is too much,
  // 1000 bytes too little. Faults in a section name carry the line of its header.
  const Case cases[] = {
      {"[machine]\nvideo = cga\n", 2, "vga, ega or mono"},
      {"[machine]\nmouse = maybe\n", 2, "yes or no"},
      {"[machine]\ndos = six\n", 2, "version"},
      {"[machine]\ndos = 1.0\n", 2, "version"},
      {"[machine]\nheap = 12x\n", 2, "number"},
      {"[machine]\nheap = 99999999999\n", 2, "outside"},
      {"[machine]\nmemory = 2048K\n", 2, "outside"},
      {"[machine]\nmemory = 1000\n", 2, "outside"},
      {"[machine]\nc = no_such_folder\n", 2, "no such folder"},
      {"[machine]\na = .\n", 2, "floppy"},
      {"[machine]\ncolour = blue\n", 2, "unknown key \"colour\""},
      {"[machine]\n\n[network]\n", 3, "unknown section [network]"},
      {"[unit 4.0]\n", 1, "channel 0-3"},
      {"[unit 0.8]\n", 1, "target 0-7"},
      {"[unit 0]\n", 1, "C.T"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      Load(c.text);
      ADD_FAILURE() << "accepted";
    } catch (const ConfigError& e) {
      EXPECT_EQ(e.line(), c.line);
      EXPECT_EQ(e.file(), tmp.path() / "zam.ini");
      EXPECT_NE(e.problem().find(c.problem_part), std::string::npos) << e.problem();
    }
  }
}

TEST(NearestName, SuggestsTheKnownNamesFewestMistakesAway) {
  static constexpr std::string_view kKnown[] = {"dos",       "lpt1",           "blocks",
                                                "block_size", "block_descriptor", "early_warning",
                                                "bad",       "bad_write"};
  // An empty suggestion means that no name is close enough. "block" is one letter short of blocks
  // and also the leading word of two others, so three names are offered, in the order of kKnown;
  // "bda" gives bad without bad_write.
  const struct {
    const char* unknown;
    const char* suggestion;
  } cases[] = {
      {"dso", "; did you mean dos?"},                   // two letters swapped
      {"lpt", "; did you mean lpt1?"},                  // one missing
      {"blokc_size", "; did you mean block_size?"},
      {"blck_sze", "; did you mean block_size?"},       // two mistakes in a longer name
      {"early", "; did you mean early_warning?"},       // its leading word
      {"block", "; did you mean blocks, block_size or block_descriptor?"},
      {"bda", "; did you mean bad?"},
      {"ab", ""},                                       // too short for two mistakes
      {"colour", ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(DidYouMean(c.unknown, kKnown), c.suggestion) << c.unknown;
}

TEST_F(MachineConfigTest, UnreadableFileIsAConfigErrorWithoutALine) {
  try {
    IniFile::Parse(tmp.path() / "missing.ini");
    FAIL() << "a missing file was read";
  } catch (const ConfigError& e) {
    EXPECT_EQ(e.line(), 0);
    EXPECT_EQ(std::string(e.what()), (tmp.path() / "missing.ini").string() + ": cannot be read");
  }
  // A named pipe is refused at once (never waited on), a device is no file either, and a long file
  // ends with a message, not exhausted memory.
  ASSERT_EQ(::mkfifo((tmp.path() / "pipe.ini").c_str(), 0644), 0);
  WriteHostFile(tmp.path() / "long.ini", "");
  // Growing an empty file by resizing gives a length one byte over the limit without writing the
  // content.
  std::filesystem::resize_file(tmp.path() / "long.ini", IniFile::kMaxIniBytes + 1);
  struct Case {
    std::filesystem::path file;
    const char* problem;
  };
  // /dev/zero has no end, so a reader that looked for end of file would not finish; the check of
  // the file type has to come before the reading.
  const Case cases[] = {
      {tmp.path(), "is a folder"},
      {tmp.path() / "pipe.ini", "not a regular file"},
      {"/dev/zero", "not a regular file"},
      {tmp.path() / "long.ini", "longer than"},
  };
  for (const Case& c : cases) {
    try {
      IniFile::Parse(c.file);
      ADD_FAILURE() << c.file << " was read";
    } catch (const ConfigError& e) {
      EXPECT_NE(e.problem().find(c.problem), std::string::npos) << e.problem();
      EXPECT_EQ(e.line(), 0);
    }
  }
}

// Bytes of the file reach the terminal only as text: controls (an escape sequence that would turn
// on mouse reporting), C1 controls and bytes that are no UTF-8 are shown escaped; other characters
// stay as they are.
TEST(IniFileTest, ErrorMessagesShowControlBytesEscaped) {
  try {
    // The bytes C2 9B are the UTF-8 form of the control U+009B, the lone 9B is invalid UTF-8, and
    // C3 BC is a printable letter. The first two must come out as \x escapes, the last as its own
    // two bytes.
    IniFile::ParseText("[machine]\n\x1B[?1000h \xC2\x9B \x9B f\xC3\xBCr\n", "/m/z.ini");
    FAIL() << "parsed";
  } catch (const ConfigError& e) {
    EXPECT_EQ(std::string(e.what()),
              "/m/z.ini:2: expected key = value, found \"\\x1B[?1000h \\xC2\\x9B "
              "\\x9B f\xC3\xBCr\"");
  }
  try {
    IniFile::ParseText("[machine]\nno value\n", "/m/\a\x7F.ini");
    FAIL() << "parsed";
  } catch (const ConfigError& e) {
    // The path is escaped like the quoted text. The 17 characters are "/m/" (3), two escapes of 4,
    // ".ini" (4) and ":2" (2).
    EXPECT_EQ(std::string(e.what()).substr(0, 17), "/m/\\x07\\x7F.ini:2");
  }
}

TEST_F(MachineConfigTest, LocateConfigOrder) {
  const char* saved_config = std::getenv("ZAM_CONFIG");
  const char* saved_home = std::getenv("ZAM_HOME");
  // The values are copied because a later setenv or unsetenv may invalidate the pointers that
  // getenv returned.
  const std::string old_config = saved_config ? saved_config : "";
  const std::string old_home = saved_home ? saved_home : "";
  const auto old_cwd = std::filesystem::current_path();
  // The temporary folder holds no zam.ini yet, so a configuration in the folder the tests were
  // started from cannot affect the result.
  std::filesystem::current_path(tmp.path());

  ::setenv("ZAM_CONFIG", "/somewhere/my.ini", 1);
  EXPECT_EQ(LocateConfig().path, "/somewhere/my.ini");
  EXPECT_FALSE(LocateConfig().demo);
  ::unsetenv("ZAM_CONFIG");
  ::setenv("ZAM_HOME", (tmp.path() / "home").c_str(), 1);
  // With ZAM_CONFIG unset and no zam.ini in the current folder, the search falls back to ZAM_HOME
  // and marks the result as the demo.
  EXPECT_EQ(LocateConfig().path, tmp.path() / "home" / "zam.ini");
  EXPECT_TRUE(LocateConfig().demo);
  EXPECT_FALSE(std::filesystem::exists(tmp.path() / "home"));  // locating creates nothing
  WriteHostFile(tmp.path() / "zam.ini", "[machine]\n");
  // A zam.ini in the current folder wins over ZAM_HOME, which is still set here.
  EXPECT_EQ(LocateConfig().path, tmp.path() / "zam.ini");
  EXPECT_FALSE(LocateConfig().demo);

  std::filesystem::current_path(old_cwd);
  // No else branch is needed: the test has already unset ZAM_CONFIG. ZAM_HOME was set by the test,
  // so it has to be removed if it was absent before.
  if (saved_config) ::setenv("ZAM_CONFIG", old_config.c_str(), 1);
  if (saved_home) {
    ::setenv("ZAM_HOME", old_home.c_str(), 1);
  } else {
    ::unsetenv("ZAM_HOME");
  }
}

}  // namespace
}  // namespace pc
