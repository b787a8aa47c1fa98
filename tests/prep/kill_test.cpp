// The built ZAMPREP killed (SIGKILL) at many points of a format, of a save of new settings (MODE
// SELECT with save, then the format) and of an erase. Each round starts a fresh machine whose
// disk holds numbered blocks, runs the operation on a pseudo-terminal and kills the program at a
// point drawn from an unkilled run's command stream: after a number of driver calls, or a delay
// after the keys that start it. The driver then starts again on the same files, and the image and
// its state file must agree: the old medium whole, the finished new one, or a medium that needs
// a format; an erase leaves its passes in order and the state alone.
//
// ZAM_KILL_ROUNDS sets the rounds of each test (a longer local run), ZAM_KILL_SEED the kill
// points (each test prints its seed).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "drive/driver.h"
#include "drive/scsi.h"
#include "scsi/commands.h"
#include "tests/prep/kill_rig.h"
#include "tests/support/test_machine.h"
#include "zambios/unit_state.h"

namespace preptest {
namespace {

constexpr uint32_t kBlocks = 4096;
constexpr uint32_t kBytes = kBlocks * 512;
constexpr int kUsualRounds = 6;

// A fresh machine: one disk of numbered blocks, the driver's log on.
struct KillMachine {
  zamtest::TestMachine rig{"[driver]\nlog = driver.log\n"};
  zamtest::UnitImage& disk = rig.AddUnit("0.0", kBlocks);
  std::vector<uint8_t> original;
  KillMachine() {
    disk.FillNumbered(7, 0, kBlocks);
    original = disk.All();
    rig.WriteFile("zam.ini", rig.IniText());
  }
  std::filesystem::path machine_file() const { return rig.Path("zam.ini"); }
};

// What the driver answers once it has started again.
struct Restarted {
  uint16_t block_size = 0;  // function 05h
  uint32_t last_block = 0;
  std::string read_sense;  // READ(10) of block 0: "good" or "K/AA/QQ"
};

Restarted StartAgain(zamtest::TestMachine& rig) {
  pc::Pc& m = rig.Boot();
  Restarted r;
  const drive::UnitInfoResult figures = drive::DriverUnitInfo(m, 0, 0);
  r.block_size = figures.block_size;
  r.last_block = figures.last_block;
  std::vector<uint8_t> block(2048);
  const drive::CommandResult read = drive::ScsiCommandIn(m, 0, scsi::Read10(0, 1, 0), block, 2048);
  if (read == 0) {
    r.read_sense = "good";
  } else {
    std::vector<uint8_t> sense(18);
    static_cast<void>(drive::ScsiCommandIn(m, 0, scsi::RequestSense(), sense, 18));
    char text[16];
    std::snprintf(text, sizeof text, "%X/%02X/%02X", sense[2] & 0x0F, sense[12], sense[13]);
    r.read_sense = text;
  }
  rig.PowerOff();
  return r;
}

// The kill point of a round: two rounds of three inside a command that writes to the drive, the
// third at any moment of the operation.
KillPoint PointOf(int round, const Calibration& c, std::mt19937& random) {
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  if (round % 3 != 2) {
    const double draw = unit(random);
    if (const auto inside = InsideAWrite(c, draw, unit(random))) return *inside;
  }
  KillPoint p;
  p.delay = std::chrono::microseconds(static_cast<int64_t>(unit(random) * c.duration.count()));
  return p;
}

std::vector<KeyStep> ToFormatOptions() {
  return {{"<RETURN>=Start", kEnterKey}, {"Choose a drive", "1"}};
}

// Runs the rounds of one operation; `check` looks at each killed machine and names its outcome.
void RunKillRounds(const std::string& what, const std::vector<KeyStep>& steps,
                   const std::function<std::string(KillMachine&)>& check) {
  const uint32_t seed = KillSeed();
  std::printf("[ kills    ] %s: seed %u\n", what.c_str(), seed);
  std::mt19937 random(seed);
  Calibration c;
  {
    KillMachine calibration;
    c = Calibrate(calibration.machine_file(), steps);
    ASSERT_TRUE(c.reached) << c.failure;
    EXPECT_EQ(check(calibration), "new") << "the operation without a kill";
  }
  std::map<std::string, int> outcomes;
  const int rounds = KillRounds(kUsualRounds);
  for (int round = 0; round < rounds; ++round) {
    KillMachine machine;
    const KillPoint point = PointOf(round, c, random);
    SCOPED_TRACE(what + ", round " + std::to_string(round) + ": after " +
                 std::to_string(point.log_lines) + " log lines, " +
                 std::to_string(point.delay.count()) + " us");
    const KillOutcome killed = RunAndKill(machine.machine_file(), steps, point);
    ASSERT_TRUE(killed.failure.empty()) << killed.failure;
    ASSERT_TRUE(killed.killed);
    ++outcomes[check(machine)];
  }
  std::string counts;
  for (const auto& [name, n] : outcomes) counts += " " + name + " " + std::to_string(n);
  std::printf("[ kills    ] %s: %d rounds (log lines %zu to %zu, %lld us):%s\n", what.c_str(),
              rounds, c.start_lines, c.end_lines, static_cast<long long>(c.duration.count()),
              counts.c_str());
}

// After a format to `length` (with page 1's retry count `retries` saved, when given): "old" (the
// disk as it was), "needs format" or "new".
std::string CheckFormat(KillMachine& m, uint32_t length, std::optional<uint8_t> retries) {
  std::string why;
  const auto state = zambios::LoadState(m.disk.path(), &why);
  EXPECT_TRUE(state) << why;
  if (!state) return "damaged state";
  const std::vector<uint8_t> image = m.disk.All();
  const Restarted r = StartAgain(m.rig);
  const auto page1 = state->saved_pages.find(0x01);
  const bool saved_new =
      retries && page1 != state->saved_pages.end() && page1->second[3] == *retries;
  if (state->formatting) {
    EXPECT_EQ(r.block_size, 0) << "a medium that needs a format has no figures";
    EXPECT_EQ(r.read_sense, "3/31/00");
    if (retries) {
      EXPECT_TRUE(saved_new) << "the format began before the settings were saved";
    }
    return "needs format";
  }
  if (state->block_length == 0) {
    EXPECT_EQ(image, m.original) << "the old format with its data changed";
    EXPECT_EQ(r.block_size, 512);
    EXPECT_EQ(r.last_block, kBlocks - 1);
    EXPECT_EQ(r.read_sense, "good");
    return saved_new ? "old, settings saved" : "old";
  }
  EXPECT_EQ(state->block_length, length);
  EXPECT_EQ(image, std::vector<uint8_t>(kBytes, 0)) << "a format that did not clear the disk";
  EXPECT_EQ(r.block_size, length);
  EXPECT_EQ(r.last_block, kBytes / length - 1);
  EXPECT_EQ(r.read_sense, "good");
  if (retries) {
    EXPECT_TRUE(saved_new) << "formatted without the saved settings";
  }
  return "new";
}

TEST(KillTest, FormatLeavesTheOldDiskTheNewOneOrOneThatNeedsAFormat) {
  std::vector<KeyStep> steps = ToFormatOptions();
  steps.push_back({"choose an option", "4"});
  steps.push_back({"type FORMAT", "FORMAT\r", true});
  RunKillRounds("format", steps, [](KillMachine& m) { return CheckFormat(m, 512, std::nullopt); });
}

// The settings table: block size 1024 and retry count 3, saved; the drive is formatted at once.
TEST(KillTest, SettingsSavedThenFormattedLeaveWholeSettingsAndGeometry) {
  std::vector<KeyStep> steps = ToFormatOptions();
  steps.push_back({"choose an option", "1"});
  steps.push_back({"Restore Saved Settings", "1"});
  steps.push_back({"Bytes per", "1024\r"});
  steps.push_back({"Interleave of", kDownKey});
  steps.push_back({"reads badly", kEnterKey});
  steps.push_back({"writes badly", kEnterKey});
  steps.push_back({"How often", "3\r"});
  steps.push_back({"Bytes per", kEscKey});
  steps.push_back({"Save the new settings in the drive?", "1", true});
  RunKillRounds("settings save", steps, [](KillMachine& m) { return CheckFormat(m, 1024, 3); });
}

// After an erase: its passes in order from block 0 (the bytes before a point written by one pass,
// those after it by the pass before, or the disk's own), the state file untouched, the disk's
// figures and reads as before.
std::string CheckErase(KillMachine& m, bool three_passes) {
  EXPECT_FALSE(std::filesystem::exists(zambios::StatePathFor(m.disk.path())));
  const std::vector<uint8_t> image = m.disk.All();
  const Restarted r = StartAgain(m.rig);
  EXPECT_EQ(r.block_size, 512);
  EXPECT_EQ(r.last_block, kBlocks - 1);
  EXPECT_EQ(r.read_sense, "good");
  struct Stage {
    uint8_t pass_byte;
    int before;  // the byte of the pass before, or -1: the disk's own data
    const char* name;
  };
  const std::vector<Stage> stages =
      three_passes
          ? std::vector<Stage>{{0x79, -1, "pass 1"}, {0xFF, 0x79, "pass 2"}, {0x00, 0xFF, "pass 3"}}
          : std::vector<Stage>{{0x00, -1, "pass 1"}};
  for (const Stage& stage : stages) {
    size_t at = 0;
    while (at < image.size() && image[at] == stage.pass_byte) ++at;
    bool rest = true;
    for (size_t i = at; i < image.size() && rest; ++i) {
      rest = image[i] == (stage.before < 0 ? m.original[i] : stage.before);
    }
    if (rest) return at == image.size() ? "new" : at == 0 ? "old" : stage.name;
  }
  ADD_FAILURE() << "the image is not a prefix of one pass over the one before";
  return "damaged";
}

TEST(KillTest, EraseLeavesItsPassesInOrderAndTheStateAlone) {
  for (const bool three : {false, true}) {
    std::vector<KeyStep> steps = ToFormatOptions();
    steps.push_back({"choose an option", "3"});
    steps.push_back({"One Pass: Zeros", three ? std::string(kDownKey) + kEnterKey : kEnterKey});
    steps.push_back({"Type ERASE and Enter", "ERASE\r", true});
    RunKillRounds(three ? "three-pass erase" : "one-pass erase", steps,
                  [three](KillMachine& m) { return CheckErase(m, three); });
  }
}

}  // namespace
}  // namespace preptest
