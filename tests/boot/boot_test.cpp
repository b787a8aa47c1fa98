// Machine start-up: the demo machine made on first use, what it holds, a bad file refused with
// nothing made, and the bus times read from the driver file at the next start.
#include "boot/boot.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>

#include "drive/partition.h"
#include "platform/machine_config.h"
#include "tests/support/screen.h"
#include "tests/support/test_machine.h"
#include "tests/zambios/unit_rig.h"
#include "zambios/driver.h"
#include "zambios/driver_file.h"

namespace boot::testing {
namespace {

using namespace zambios;
using zambios::testing::TempFolder;

// Points ZAM_HOME at a fresh folder and works in an empty folder, so that LocateConfig finds
// the demo machine.
class DemoHome : public ::testing::Test {
 protected:
  void SetUp() override {
    old_cwd_ = std::filesystem::current_path();
    std::filesystem::create_directories(work_ / "cwd");
    std::filesystem::current_path(work_ / "cwd");
    ::setenv("ZAM_HOME", (work_ / "home").c_str(), 1);
    ::unsetenv("ZAM_CONFIG");
  }
  void TearDown() override {
    std::filesystem::current_path(old_cwd_);
    ::unsetenv("ZAM_HOME");
  }
  std::unique_ptr<pc::Pc> BootDemo() {
    BootOptions options;
    options.clock = std::make_unique<pc::VirtualClock>(pc::DosDate{}, pc::DosTime{});
    return Boot(std::move(options));
  }
  std::filesystem::path home() const { return work_ / "home"; }

  TempFolder work_;
  std::filesystem::path old_cwd_;
};

TEST_F(DemoHome, FirstBootMakesTheDemoMachineSparse) {
  auto machine = BootDemo();
  for (const char* name : {"zam.ini", "drive_c/ZAMBIO.SYS", "disk0.img", "disk1.img", "mo0.img",
                           "mo1.img", "tape0.tap"}) {
    EXPECT_TRUE(std::filesystem::exists(home() / name)) << name;
  }
  EXPECT_EQ(std::filesystem::file_size(home() / "disk0.img"), 64u << 20);
  struct stat st {};
  ASSERT_EQ(::stat((home() / "disk0.img").c_str(), &st), 0);
  EXPECT_LT(st.st_blocks * 512, 1 << 20);  // almost nothing on the disk

  // The system disk carries three described partitions.
  std::vector<uint8_t> block(512);
  DriverRequest r;
  r.si = kSignature;
  r.ax = fn::kRead << 8;
  r.cx = 1;
  r.es_bx = block.data();
  CallDriver(*machine, r);
  ASSERT_FALSE(r.carry) << int{r.al()};
  const auto table = drive::ReadPartitionTable(block.data(), 512, drive::TableEnd::kKindByteZero);
  EXPECT_EQ(table.signature, drive::TableSignature::kZam);
  ASSERT_EQ(table.count(), 3);
  r.ax = fn::kRead << 8;
  r.dx = 2;
  r.cx = 1;
  CallDriver(*machine, r);
  ASSERT_FALSE(r.carry);
  EXPECT_EQ(drive::ReadDescription(block.data(), 512).Name(), "DATA    ");

  // The bad disk fails where its configuration says; the tape and the medium are there.
  r = DriverRequest{};
  r.si = kSignature;
  r.ax = fn::kRead << 8 | 0x08;
  r.cx = 4;
  r.dx = 999;
  std::vector<uint8_t> four(4 * 512);
  r.es_bx = four.data();
  CallDriver(*machine, r);
  EXPECT_TRUE(r.carry);
  for (uint8_t address : {0x10, 0x18}) {
    r = DriverRequest{};
    r.si = kSignature;
    r.ax = fn::kUnitInfo << 8 | address;
    CallDriver(*machine, r);
    EXPECT_FALSE(r.carry) << int{address};
  }
  EXPECT_EQ(FindBusTimes(MakeDriverFile(64, 15)).bus_on, 64);
}

TEST_F(DemoHome, LaterBootsKeepWhatIsThereAndReadTheBusTimes) {
  BootDemo().reset();
  // A bus-time edit lands in the driver file; the next start reads it.
  std::vector<uint8_t> bytes = MakeDriverFile(80, 20);
  {
    std::ofstream out(home() / "drive_c" / "ZAMBIO.SYS", std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
  }
  std::ofstream(home() / "zam.ini", std::ios::app) << "\n; my note\n";
  const auto ini_size = std::filesystem::file_size(home() / "zam.ini");
  auto machine = BootDemo();
  EXPECT_EQ(std::filesystem::file_size(home() / "zam.ini"), ini_size);
  const BusTimes t = ReadBusTimes(home() / "drive_c" / "ZAMBIO.SYS");
  EXPECT_EQ(t.bus_on, 80);
  EXPECT_EQ(t.bus_off, 20);
}

TEST_F(DemoHome, BadMachineFileIsRefusedAndNothingIsMade) {
  std::filesystem::create_directories(home());
  std::ofstream(home() / "zam.ini") << "[unit 0.0]\ntype = disk\nimage = x.img\nblocks = 0\n";
  EXPECT_THROW(BootDemo(), pc::ConfigError);
  EXPECT_FALSE(std::filesystem::exists(home() / "x.img"));
  EXPECT_FALSE(std::filesystem::exists(home() / "disk0.img"));
  EXPECT_FALSE(std::filesystem::exists(home() / "drive_c"));
}

TEST(TestHarness, RunAnswersTheProgramsOutcome) {
  zamtest::TestMachine rig("[unit 0.0]\ntype = disk\nimage = a.img\nblocks = 16\n");
  const pc::ProgramOutcome outcome = rig.Run([](pc::Pc& machine) {
    DriverRequest r;
    r.si = kSignature;
    r.ax = fn::kPresent << 8;
    CallDriver(machine, r);
    if (r.di != kSignature) throw std::runtime_error("no driver");
  });
  EXPECT_EQ(outcome.exit_code, 0);
  EXPECT_FALSE(outcome.restarted);
}

}  // namespace
}  // namespace boot::testing

namespace boot::testing {
namespace {

TEST(TestHarness, ScreenAssertionsCountColumnsAsCharacters) {
  zamtest::TestMachine rig("");
  pc::Pc& machine = rig.Boot();
  machine.video_memory().Set(3, 0, 0xC9, 0x07);  // a frame corner, three bytes in UTF-8
  const std::string text = "ZAM";
  for (int i = 0; i < 3; ++i) machine.video_memory().Set(3, 1 + i, text[i], 0x07);
  EXPECT_TRUE(zamtest::ScreenShows(machine, 3, 1, "ZAM"));
  EXPECT_TRUE(zamtest::ScreenShows(machine, 3, 0, "\u2554ZAM"));
  const auto miss = zamtest::ScreenShows(machine, 3, 2, "ZAM");
  EXPECT_FALSE(miss);
  EXPECT_NE(std::string(miss.message()).find("\u2554ZAM"), std::string::npos);  // the screen
  EXPECT_TRUE(zamtest::ScreenContains(machine, "ZAM"));
}

}  // namespace
}  // namespace boot::testing
