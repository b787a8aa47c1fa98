// The program driven by keys on the headless front end: file selection, editing, viewing, restoring
// and writing, and the driver reading the written times back at the next start.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "dwellset/dwellset.h"
#include "platform/headless.h"
#include "tests/support/screen.h"
#include "tests/support/test_machine.h"

namespace {

constexpr uint16_t kEnter = 0x1C0D;
constexpr uint16_t kEsc = 0x011B;
constexpr uint16_t kCtrlY = 0x1519;  // clears an input field

// The resource file as the build put it beside the program ($ZAM_BIN), or the source copy.
std::string MenuFile() {
  const char* bin = std::getenv("ZAM_BIN");
  for (const std::filesystem::path& path :
       {std::filesystem::path(bin != nullptr ? bin : "") / "DWELLSET.MNU",
        std::filesystem::path(ZAM_SOURCE_DIR) / "resources/DWELLSET.MNU"}) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    if (!s.str().empty()) return s.str();
  }
  return {};
}

// A driver file of 3000 bytes with markers at 100 and 2000; the first holds 64 and 15.
std::string DriverFile() {
  std::string bytes(3000, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);
  std::memcpy(bytes.data() + 100, "ASC_INIT", 8);
  bytes[110] = 64;
  bytes[111] = 15;
  std::memcpy(bytes.data() + 2000, "ASC_INIT", 8);
  return bytes;
}

class Dwellset : public ::testing::Test {
 protected:
  Dwellset() {
    const std::string menu = MenuFile();
    EXPECT_FALSE(menu.empty()) << "DWELLSET.MNU not found beside the program";
    rig.WriteFile("drive_c/DWELLSET.MNU", menu);
    rig.WriteFile("drive_c/ZAMBIO.SYS", DriverFile());
  }

  pc::HeadlessFrontEnd& keys() { return rig.screen(); }
  void Type(const std::string& text) { keys().Text(text); }
  // Replaces the text of the input field under the cursor.
  void Field(const std::string& text) {
    keys().Key(kCtrlY);
    Type(text);
    keys().Key(kEnter);
  }

  // Runs the program until it ends (true) or the key script is used up (false: the screen then
  // shows where it waits).
  bool Run(const std::string& tail = "") {
    rig.Boot("DWELLSET.EXE", tail);
    try {
      outcome = rig.Run([](pc::Pc& m) { dwellset::Run(m); });
      return true;
    } catch (const pc::ScriptExhausted&) {
      return false;
    }
  }
  ::testing::AssertionResult Shows(const std::string& text) {
    return zamtest::ScreenContains(rig.machine(), text);
  }
  void Restart() { rig.PowerOff(); }

  std::string DriverBytes() { return rig.ReadFile("drive_c/ZAMBIO.SYS"); }

  zamtest::TestMachine rig{"[driver]\nlog = driver.log\n"};
  pc::ProgramOutcome outcome;
};

TEST_F(Dwellset, EditedTimesAreConfirmedAsStoredAndWrittenIntoTheFirstMarker) {
  struct Case {
    const char* on;
    const char* off;
    const char* shown_on;
    const char* shown_off;
    uint8_t stored_on, stored_off;
  };
  const Case cases[] = {
      {"8000", "1875", "8000", "1875", 64, 15},
      {"8100", "32000", "8000", "0", 64, 0},  // remainder dropped; 256 kept in 8 bits
      {"125", "31875", "125", "31875", 1, 255},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.on) + "/" + c.off);
    rig.WriteFile("drive_c/ZAMBIO.SYS", DriverFile());
    keys().Key(kEnter);  // the default file
    Type("2");
    Field(c.on);
    Field(c.off);
    ASSERT_FALSE(Run());
    EXPECT_TRUE(Shows(std::string("Bus On Time  = ") + c.shown_on + " NS"));
    EXPECT_TRUE(Shows(std::string("Bus Off Time = ") + c.shown_off + " NS"));
    Restart();

    keys().Key(kEnter);
    Type("2");
    Field(c.on);
    Field(c.off);
    Type("1");  // Accept
    Type("5");  // Write
    Type("1");
    Type("6");
    ASSERT_TRUE(Run());
    EXPECT_EQ(outcome.exit_code, 0);
    std::string expected = DriverFile();
    expected[110] = static_cast<char>(c.stored_on);
    expected[111] = static_cast<char>(c.stored_off);
    EXPECT_EQ(DriverBytes(), expected);  // same length, only the two bytes of the first marker
    Restart();
  }
}

TEST_F(Dwellset, EndsWithExitCodeZeroAndTheFileUntouched) {
  struct Case {
    const char* how;
    std::vector<uint16_t> keys;
  };
  const Case cases[] = {
      {"ESC in the file name field at start", {kEsc}},
      {"ESC in the main menu", {kEnter, kEsc}},
      {"item 6 after an edit that was not written",
       {kEnter, '2', kCtrlY, '1', kEnter, kEnter, '1', '6'}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    for (uint16_t key : c.keys) keys().Key(key);
    ASSERT_TRUE(Run());
    EXPECT_EQ(outcome.exit_code, 0);
    EXPECT_EQ(DriverBytes(), DriverFile());
    Restart();
  }
}

// The dialogs in the colours set at start: yellow text and a white icon on blue, the button
// without focus white on blue.
TEST_F(Dwellset, DialogsInTheStartColours) {
  std::filesystem::remove(rig.Path("drive_c/ZAMBIO.SYS"));
  keys().Key(kEnter);
  ASSERT_FALSE(Run());  // waits in "file no exist"
  const pc::VideoMemory& screen = rig.machine().video_memory();
  auto attr_of = [&](const std::string& text) -> int {
    for (int row = 0; row < screen.rows(); ++row) {
      const size_t col = pc::ScreenBytes(rig.machine(), row, 0, screen.cols()).find(text);
      if (col != std::string::npos) return screen.Attr(row, static_cast<int>(col));
    }
    ADD_FAILURE() << "not on the screen: " << text;
    return -1;
  };
  EXPECT_EQ(attr_of("cannot be found."), 0x1E);
  EXPECT_EQ(attr_of("\xDB   C:\\ZAMBIO.SYS"), 0x1F);  // the icon beside the first line
  EXPECT_EQ(attr_of("Give Up  "), 0x1F);              // the button, not "Give Up:" of the text
}

TEST_F(Dwellset, EscInTheNumberFieldsGivesZero) {
  keys().Key(kEnter);
  Type("2");
  keys().Keys({kEsc, kEsc});
  ASSERT_FALSE(Run());
  EXPECT_TRUE(Shows("Bus On Time  = 0 NS"));
  EXPECT_TRUE(Shows("Bus Off Time = 0 NS"));
}

TEST_F(Dwellset, ReEnterAsksAgainAndNothingIsStoredUntilAccepted) {
  keys().Key(kEnter);
  Type("2");
  Field("1000");
  Field("1000");
  Type("2");  // Re-enter
  Field("2000");
  Field("250");
  Type("1");
  Type("3");  // View
  ASSERT_FALSE(Run());
  EXPECT_TRUE(Shows("Bus On Time =   2000  NS"));
  EXPECT_TRUE(Shows("Bus Off Time =    250  NS"));
}

TEST_F(Dwellset, RestoredDefaultsAreShownAndReachTheDriverAtTheNextStart) {
  std::string file = DriverFile();
  file[110] = 80;
  file[111] = 20;
  rig.WriteFile("drive_c/ZAMBIO.SYS", file);
  keys().Key(kEnter);
  Type("3");
  ASSERT_FALSE(Run());
  EXPECT_TRUE(Shows("Bus On Time =  10000  NS"));
  EXPECT_TRUE(Shows("Bus Off Time =   2500  NS"));
  Restart();

  keys().Key(kEnter);
  Type("4");
  Type("1");  // Restore
  Type("3");
  ASSERT_FALSE(Run());
  EXPECT_TRUE(Shows("Bus On Time =   8000  NS"));
  EXPECT_TRUE(Shows("Bus Off Time =   1875  NS"));
  Restart();

  keys().Key(kEnter);
  Type("4");
  Type("1");
  Type("5");
  Type("1");
  Type("6");
  ASSERT_TRUE(Run());
  Restart();
  rig.Boot();  // the driver reads the file at start
  const std::string log = rig.ReadFile("driver.log");
  const size_t last = log.rfind("driver started");
  ASSERT_NE(last, std::string::npos) << log;
  EXPECT_NE(log.find("bus on 64, bus off 15", last), std::string::npos) << log.substr(last);
}

TEST_F(Dwellset, ItemsTwoToFiveNeedAnActiveFile) {
  // The default file works; then another selection fails and gives up, leaving no file.
  keys().Key(kEnter);
  Type("1");
  Field("C:\\MISSING.SYS");
  Type("2");  // Give Up
  for (const char* item : {"2", "3", "4", "5"}) {
    Type(item);
    ASSERT_FALSE(Run()) << item;
    EXPECT_TRUE(Shows("No driver file is in use.")) << item;
    EXPECT_TRUE(Shows("Current ZAM BIOS File:  <NONE>"));
    Restart();
    keys().Key(kEnter);
    Type("1");
    Field("C:\\MISSING.SYS");
    Type("2");
  }
  Type("6");
  ASSERT_TRUE(Run());
  EXPECT_EQ(DriverBytes(), DriverFile());
}

TEST_F(Dwellset, UnusableFilesAskAgainOrGiveUp) {
  std::string no_marker(500, 'x');
  rig.WriteFile("drive_c/PLAIN.SYS", no_marker);
  rig.WriteFile("drive_c/BIG.SYS", std::string(32768, 'x'));
  ASSERT_EQ(::mkfifo(rig.Path("drive_c/PIPE.SYS").c_str(), 0644), 0);
  struct Case {
    const char* name;
    const char* message;
  };
  const Case cases[] = {
      {"C:\\NOPE.SYS", "cannot be found."},
      {"C:\\PIPE.SYS", "cannot be found."},  // a named pipe is no file, and never waited on
      {"c:\\plain.sys", "holds no ZAM BIOS settings"},
      {"C:\\BIG.SYS", "is longer than 32767 bytes"},
      {"C:\\X]Y|Z.SYS", "C:\\X?Y?Z.SYS"},  // the dialog's own marks in a typed name
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Field(c.name);
    ASSERT_FALSE(Run());
    EXPECT_TRUE(Shows(c.message));
    Restart();
    // Try Again, then the default file works; Give Up at start ends the program at once.
    Field(c.name);
    Type("1");
    Field("C:\\ZAMBIO.SYS");
    Type("6");
    ASSERT_TRUE(Run());
    Restart();
    Field(c.name);
    Type("2");
    ASSERT_TRUE(Run());
    EXPECT_EQ(outcome.exit_code, 0);
    Restart();
  }
}

TEST_F(Dwellset, OffsetsSwitchShowsPositionsAndLength) {
  rig.WriteFile("drive_c/BIG.SYS", std::string(32768, 'x'));
  std::string edge(32767, 'y');
  std::memcpy(edge.data() + 32767 - 12, "ASC_INIT", 8);
  rig.WriteFile("drive_c/EDGE.SYS", edge);
  Field("C:\\EDGE.SYS");
  ASSERT_FALSE(Run("/D"));
  EXPECT_TRUE(Shows("BusOffPos=32767"));
  EXPECT_TRUE(Shows("BusOnPos=32766"));
  EXPECT_TRUE(Shows("FileSize=32767"));
  Restart();
  Field("C:\\BIG.SYS");
  ASSERT_FALSE(Run("/d:1"));
  EXPECT_TRUE(Shows("BusOffPos=0"));
  EXPECT_TRUE(Shows("FileSize=60000"));
}

TEST_F(Dwellset, ScreenImageOfTheLsSwitchIsShownAtStart) {
  std::string image = "\xFD" + std::string(6, '\0');
  for (int i = 0; i < 24 * 80; ++i) image += "Z\x07";
  rig.WriteFile("drive_c/LOGO.SCR", image);
  ASSERT_FALSE(Run("/LS c:\\logo.scr /KEEPSCREEN"));  // waits in the file name field
  EXPECT_EQ(pc::ScreenBytes(rig.machine(), 5, 1, 5), "ZZZZZ");
}

TEST_F(Dwellset, AFailedWriteIsReportedAndLeavesTheFileWhole) {
  keys().Key(kEnter);
  Type("4");
  Type("1");
  Type("5");
  Type("1");
  rig.Boot("DWELLSET.EXE");
  // A file size limit stands for a full disk: the new file cannot be written.
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  rlimit small = saved;
  small.rlim_cur = 1000;
  setrlimit(RLIMIT_FSIZE, &small);
  const bool ended = Run();
  setrlimit(RLIMIT_FSIZE, &saved);
  ASSERT_FALSE(ended);
  EXPECT_TRUE(Shows("could not be written"));
  EXPECT_EQ(DriverBytes(), DriverFile());
  std::error_code ec;
  size_t entries = 0;
  for (const auto& e : std::filesystem::directory_iterator(rig.Path("drive_c"), ec)) {
    (void)e;
    ++entries;
  }
  EXPECT_EQ(entries, 2u);  // no temporary file left behind
}

TEST(DwellsetMemory, NoRoomForTheImageEndsWithTheRunTimeError) {
  zamtest::TestMachine small("[machine]\nheap = 24000\n");
  small.WriteFile("drive_c/DWELLSET.MNU", MenuFile());
  small.Boot("DWELLSET.EXE");
  const pc::ProgramOutcome outcome = small.Run([](pc::Pc& m) { dwellset::Run(m); });
  EXPECT_EQ(outcome.exit_code, 203);
  EXPECT_TRUE(zamtest::ScreenContains(small.machine(), "not enough memory"));
}

TEST_F(Dwellset, MissingResourceFileEndsWithTheLibrarysError) {
  std::filesystem::remove(rig.Path("drive_c/DWELLSET.MNU"));
  keys().Key(kEnter);
  ASSERT_TRUE(Run());
  EXPECT_EQ(outcome.exit_code, 2);
}

}  // namespace
