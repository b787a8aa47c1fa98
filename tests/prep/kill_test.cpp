// The built ZAMPREP killed (SIGKILL) at many points of a format, of a save of new settings (MODE
// SELECT with save, then the format), of an erase and of a scan whose listing replaces a file.
// Each round starts a fresh machine whose
// disk holds numbered blocks, runs the operation on a pseudo-terminal and kills the program at a
// point drawn from an unkilled run's command stream: after a number of driver calls, or a delay
// after the keys that start it. The driver then starts again on the same files, and the image and
// its state file must agree: the old medium whole, the finished new one, or a medium that needs
// a format; an erase leaves its passes in order and the state alone; a scan leaves the old
// listing or the whole new one, and its reassigned blocks all or none.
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

// A fresh machine: one disk of numbered blocks with the unit keys given, the driver's log on.
struct KillMachine {
  zamtest::TestMachine rig{"[driver]\nlog = driver.log\n"};
  zamtest::UnitImage& disk;
  std::vector<uint8_t> original;
  explicit KillMachine(const std::string& unit_keys = "")
      : disk(rig.AddUnit("0.0", kBlocks, 512, unit_keys)) {
    disk.FillNumbered(7, 0, kBlocks);
    original = disk.All();
    rig.WriteFile("zam.ini", rig.IniText());
  }
  std::filesystem::path machine_file() const { return rig.Path("zam.ini"); }
};

// The sense of a READ(10) of one block: "good" or "K/AA/QQ".
std::string ReadSense(pc::Pc& m, uint32_t block) {
  std::vector<uint8_t> data(2048);
  if (drive::ScsiCommandIn(m, 0, scsi::Read10(block, 1, 0), data, 2048) == 0) return "good";
  std::vector<uint8_t> sense(18);
  static_cast<void>(drive::ScsiCommandIn(m, 0, scsi::RequestSense(), sense, 18));
  char text[16];
  std::snprintf(text, sizeof text, "%X/%02X/%02X", sense[2] & 0x0F, sense[12], sense[13]);
  return text;
}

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
  r.read_sense = ReadSense(m, 0);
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

// How the rounds of one operation are set up: the unit's keys, files put beside the machine
// before each run, what is learnt from the unkilled run (before its check), and where each
// round's kill falls.
struct RoundSetup {
  std::string unit_keys;
  std::function<void(KillMachine&)> prepare = [](KillMachine&) {};
  std::function<void(KillMachine&)> calibrated = [](KillMachine&) {};
  std::function<KillPoint(int, const Calibration&, std::mt19937&)> point = PointOf;
};

// Runs the rounds of one operation; `check` looks at each killed machine and names its outcome.
// Answers the unkilled run's command stream.
Calibration RunKillRounds(const std::string& what, const std::vector<KeyStep>& steps,
                          const std::function<std::string(KillMachine&)>& check,
                          const RoundSetup& setup = {}) {
  const uint32_t seed = KillSeed();
  std::printf("[ kills    ] %s: seed %u\n", what.c_str(), seed);
  std::mt19937 random(seed);
  Calibration c;
  {
    KillMachine calibration(setup.unit_keys);
    setup.prepare(calibration);
    c = Calibrate(calibration.machine_file(), steps);
    EXPECT_TRUE(c.reached) << c.failure;
    if (!c.reached) return c;
    setup.calibrated(calibration);
    EXPECT_EQ(check(calibration), "new") << "the operation without a kill";
  }
  std::map<std::string, int> outcomes;
  const int rounds = KillRounds(kUsualRounds);
  for (int round = 0; round < rounds; ++round) {
    KillMachine machine(setup.unit_keys);
    setup.prepare(machine);
    const KillPoint point = setup.point(round, c, random);
    SCOPED_TRACE(what + ", round " + std::to_string(round) + ": after " +
                 std::to_string(point.log_lines) + " log lines, " +
                 std::to_string(point.delay.count()) + " us");
    const KillOutcome killed = RunAndKill(machine.machine_file(), steps, point);
    EXPECT_TRUE(killed.failure.empty()) << killed.failure;
    EXPECT_TRUE(killed.killed);
    if (!killed.failure.empty() || !killed.killed) return c;
    ++outcomes[check(machine)];
  }
  std::string counts;
  for (const auto& [name, n] : outcomes) counts += " " + name + " " + std::to_string(n);
  std::printf("[ kills    ] %s: %d rounds (log lines %zu to %zu, %lld us):%s\n", what.c_str(),
              rounds, c.start_lines, c.end_lines, static_cast<long long>(c.duration.count()),
              counts.c_str());
  return c;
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

// The scan listing written over an existing file, by a verify scan that reassigns what it finds
// (REASSIGN BLOCKS at the end of the run, then the "Press a key." wait, then the listing takes
// the name).
const std::vector<uint32_t> kBadBlocks = {1000, 2000, 2001, 2002, 3500};
constexpr char kBadKeys[] = "bad = 1000, 2000-2002, 3500\n";
constexpr char kListingName[] = "SCAN.LST";
constexpr char kOldListing[] = "the listing of an earlier scan\r\n";

std::vector<KeyStep> ToOverwriteListing() {
  std::vector<KeyStep> steps = ToFormatOptions();
  steps.push_back({"choose an option", "2"});
  steps.push_back({"surface scans", "3"});
  steps.push_back({"as they are found?", "2"});
  steps.push_back({"Write a listing of the bad blocks", "2"});
  steps.push_back({"Name of the listing file", "scan.lst\r"});
  return steps;
}

// The temporaries of the listing's replacements that are still there.
int ListingTemporaries(const KillMachine& m) {
  const std::string prefix = std::string(".") + kListingName + ".new";
  int n = 0;
  for (const auto& entry : std::filesystem::directory_iterator(m.rig.folder())) {
    n += entry.path().filename().string().starts_with(prefix);
  }
  return n;
}

// After a killed scan: the old listing or the whole new one (written only after the blocks were
// reassigned), and the drive's grown list with all of the blocks or none of them, its image
// untouched. "old", "old, reassigned" or "new".
std::string CheckScan(KillMachine& m, const std::string& new_listing) {
  const std::string listing = m.rig.ReadFile(kListingName);
  std::string why;
  const auto state = zambios::LoadState(m.disk.path(), &why);
  EXPECT_TRUE(state) << why;
  if (!state) return "damaged state";
  EXPECT_FALSE(state->formatting);
  EXPECT_EQ(m.disk.All(), m.original) << "a verify scan changed the data";
  const bool reassigned = state->grown == kBadBlocks;
  EXPECT_TRUE(reassigned || state->grown.empty()) << "part of the list was reassigned";
  EXPECT_EQ(state->spares_used, reassigned ? kBadBlocks.size() : 0);
  pc::Pc& pc = m.rig.Boot();
  for (const uint32_t block : kBadBlocks) {
    EXPECT_EQ(ReadSense(pc, block), reassigned ? "good" : "3/11/00") << "block " << block;
  }
  m.rig.PowerOff();
  if (listing == kOldListing) return reassigned ? "old, reassigned" : "old";
  EXPECT_EQ(listing, new_listing) << "neither the old listing nor the new one";
  EXPECT_TRUE(reassigned) << "the listing was written before the blocks were reassigned";
  return "new";
}

RoundSetup ListingSetup(std::string& new_listing) {
  RoundSetup setup;
  setup.unit_keys = kBadKeys;
  setup.prepare = [](KillMachine& m) { m.rig.WriteFile(kListingName, kOldListing); };
  setup.calibrated = [&new_listing](KillMachine& m) {
    new_listing = m.rig.ReadFile(kListingName);
    EXPECT_NE(new_listing.find("UnPartitioned, Block# 2001   - V\r\n"), std::string::npos)
        << new_listing;
  };
  return setup;
}

// Killed during the scan: inside its commands (REASSIGN BLOCKS among them) or at any moment. A
// killed program's temporary is removed by the next replacement of the listing.
TEST(KillTest, ScanLeavesTheOldListingOrTheWholeNewOneAndTheDefectsWhole) {
  std::string new_listing;
  std::vector<KeyStep> steps = ToOverwriteListing();
  steps.push_back({"Overwrite it, or choose another name?", "1", true});
  steps.push_back({"Press a key.", kEnterKey});
  const auto check = [&new_listing](KillMachine& m) { return CheckScan(m, new_listing); };
  const Calibration c = RunKillRounds("scan listing", steps, check, ListingSetup(new_listing));
  ASSERT_TRUE(c.reached);

  KillMachine m(kBadKeys);
  m.rig.WriteFile(kListingName, kOldListing);
  KillPoint early;
  early.log_lines = c.start_lines + 1;
  const KillOutcome killed = RunAndKill(m.machine_file(), steps, early);
  ASSERT_TRUE(killed.killed) << killed.failure;
  ASSERT_EQ(ListingTemporaries(m), 1) << "a scan killed early leaves its temporary";
  EXPECT_EQ(check(m), "old");
  ASSERT_TRUE(Calibrate(m.machine_file(), steps).reached);
  EXPECT_EQ(ListingTemporaries(m), 0) << "the dead program's temporary stayed";
  EXPECT_EQ(check(m), "new");
}

// Killed around the moment the listing takes the name: within 700 ms of the key that ends the
// scan's last wait. The key is read after the alarm's three beeps (340 ms), then the statistics
// are written, flushed and renamed; the rest leaves room for a loaded machine.
TEST(KillTest, ListingTakesTheNameInOneStep) {
  std::string new_listing;
  std::vector<KeyStep> steps = ToOverwriteListing();
  steps.push_back({"Overwrite it, or choose another name?", "1"});
  steps.push_back({"Press a key.", kEnterKey, true});
  RoundSetup setup = ListingSetup(new_listing);
  setup.point = [](int, const Calibration&, std::mt19937& random) {
    KillPoint p;
    p.delay = std::chrono::microseconds(std::uniform_int_distribution<int>(0, 700000)(random));
    return p;
  };
  RunKillRounds(
      "listing replaced", steps,
      [&new_listing](KillMachine& m) { return CheckScan(m, new_listing); }, setup);
}

}  // namespace
}  // namespace preptest
