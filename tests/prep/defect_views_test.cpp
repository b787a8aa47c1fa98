// The views of the last scan's results: nothing before a scan, the counts per partition of the
// current drive, and the blocks of the reassignment list one at a time, whichever drive filled it.
#include "prep/defect_views.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/program.h"
#include "tests/prep/scan_fixtures.h"

namespace preptest {
namespace {

constexpr uint16_t kUp = 0x4800;
constexpr uint16_t kDown = 0x5000;
constexpr uint16_t kPgDn = 0x5100;

std::vector<TestPartition> Twelve() {
  std::vector<TestPartition> parts;
  for (uint32_t i = 0; i < 12; ++i) {
    parts.push_back({4 + 4 * i, 8 + 4 * i, "SYS  Data      PART" + std::to_string(i + 1)});
  }
  return parts;
}

// The views on drive 1 of a rig whose session holds the given results; runs until the keys are
// used up and answers the screen then.
std::string Views(Rig& rig, const std::vector<uint32_t>& blocks, const std::vector<int>& counts) {
  std::string screen;
  rig.machine().Run([&](pc::Pc&) {
    SessionRig sr(rig);
    prep::Session& s = sr.session();
    s.partition_errors.Allocate(s.drive().partition_count());
    for (int p = 0; p < static_cast<int>(counts.size()); ++p) {
      for (int n = 0; n < counts[p]; ++n) s.partition_errors.Count(p);
    }
    for (size_t k = 0; k < blocks.size(); ++k)
      s.remap.set_entry(static_cast<int>(k + 1), blocks[k]);
    s.remap.set_length_field(static_cast<uint16_t>(4 * blocks.size()));
    s.scan_finished = true;
    try {
      prep::ViewDefects(s);
    } catch (const pc::ScriptExhausted&) {
    }
    screen = rig.Screen();
  });
  return screen;
}

TEST(DefectViews, BeforeAnyScanOnlyTheNoteIsShown) {
  Rig rig("[unit 0.0]\ntype = disk\nimage = d.img\nblocks = 100\n");
  rig.keys().Keys({kEnter, '1', '2', '4'});
  ASSERT_FALSE(rig.Run());
  EXPECT_TRUE(rig.Shows("There is nothing to show yet: no scan has ended"));
  EXPECT_FALSE(rig.Shows("Defects"));
}

TEST(DefectViews, TwelvePartitionsScrollInAFourRowView) {
  Rig rig("[unit 0.0]\ntype = disk\nimage = d.img\nblocks = 1000\n");
  rig.machine().WriteFile("d.img", PartitionedImage(1000, Twelve()));
  rig.keys().Key(kPgDn);
  const std::string screen = Views(rig, {}, {0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7});
  // After one page: rows 5 to 8 of 13 (partitions 4 to 7), below the header and its divider.
  const std::vector<std::string> rows = {
      "┌──────────┬─── Defects ────┬─────────┐", "│  Number  │   Partition    │  Errors │",
      "├──────────┼────────────────┼─────────┤", "│   # 4    │  PART4         │     0   │",
      "│   # 5    │  PART5         │     0   │", "│   # 6    │  PART6         │     0   │",
      "│   # 7    │  PART7         │     0   │", "└──────────┴────────────────┴─────────┘",
  };
  std::vector<std::string> lines;
  for (size_t at = 0, next; (next = screen.find('\n', at)) != std::string::npos; at = next + 1) {
    lines.push_back(screen.substr(at, next - at));
  }
  ASSERT_EQ(lines.size(), 25u);
  // The window's rows from screen row 9 (0-based 8), at columns 21-59 over the desktop.
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_NE(lines[8 + i].find(rows[i]), std::string::npos) << rows[i] << "\n" << screen;
  }
  EXPECT_NE(lines[24].find("Cursor keys scroll"), std::string::npos)
      << "errors found: " << lines[24];
  EXPECT_NE(lines[23].find("Bad blocks were found"), std::string::npos);
}

TEST(DefectViews, TheListStepsThroughTheBlocksWithinItsEnds) {
  struct Case {
    const char* what;
    std::vector<uint16_t> keys;
    const char* shown;
  };
  const Case cases[] = {
      {"entry 1", {}, "#1          70         1 of 3"},
      {"Up at entry 1 stays", {kUp}, "#1          70         1 of 3"},
      {"Down twice: the last", {kDown, kDown}, "None     20000000       3 of 3"},
      {"Down at the last stays", {kDown, kDown, kDown}, "None     20000000       3 of 3"},
      {"the letter P steps as Down does", {'P'}, "#2         300         2 of 3"},
  };
  for (const Case& c : cases) {
    Rig rig("[unit 0.0]\ntype = disk\nimage = d.img\nblocks = 1000\n");
    rig.machine().WriteFile("d.img", PartitionedImage(1000, {{4, 8, "one"}, {8, 40, "two"}}));
    rig.keys().Keys({kEsc, '1'});  // leave the counts; show the blocks
    for (uint16_t k : c.keys) rig.keys().Key(k);
    const std::string screen = Views(rig, {70, 300, 20000000}, {0, 1, 1});
    EXPECT_NE(screen.find(c.shown), std::string::npos) << c.what << "\n" << screen;
  }
}

TEST(DefectViews, AfterAnotherDrivesScanTheCountsAreZeroAndTheListIsTheOldOne) {
  Rig rig(R"([unit 0.0]
type = disk
image = a.img
blocks = 1000
bad = 170
[unit 0.1]
type = disk
image = b.img
blocks = 1000
)");
  // Verify scan of drive 1 (scan only, no listing), keep the block; drive 2's View Defects.
  rig.keys().Keys({kEnter, '1', '2', '3', '1', '1'});
  AfterScan(rig.keys());
  rig.keys().Keys({kEnter, kEsc, kEsc, kEsc, '2', '2', '4'});
  ASSERT_FALSE(rig.Run());
  EXPECT_TRUE(rig.Shows("   # 0    \u2502  UnPartitioned \u2502     0   ")) << rig.Screen();
  EXPECT_TRUE(rig.Shows("The bad blocks found per partition.  ESC goes on."));
  EXPECT_FALSE(rig.Shows("Bad blocks were found")) << "no hint without errors";
  rig.machine().PowerOff();
  rig.keys().Keys({kEnter, '1', '2', '3', '1', '1'});
  AfterScan(rig.keys());
  rig.keys().Keys({kEnter, kEsc, kEsc, kEsc, '2', '2', '4', kEsc, '1'});
  ASSERT_FALSE(rig.Run());
  EXPECT_TRUE(rig.Shows("None        170         1 of 1")) << rig.Screen();
}

}  // namespace
}  // namespace preptest
