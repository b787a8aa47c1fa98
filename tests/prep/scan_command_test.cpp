// The scan command's screens and questions through the program: the progress window, the kind
// that is not asked for permission, the partitions that cannot be scanned, the results a cancel
// keeps, the memory alert and its help, and how the program ends after a scan.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "gui/resource/resource.h"
#include "gui/resource/text_utils.h"
#include "platform/headless.h"
#include "prep/scan_listing.h"
#include "prep/scan_window.h"
#include "scsi/commands.h"
#include "tests/prep/scan_fixtures.h"
#include "tests/support/screen.h"

namespace preptest {
namespace {

namespace op = scsi::op;

constexpr char kPartitioned[] = R"([unit 0.0]
type = disk
image = d.img
blocks = 1000
bad = 300
)";

void WritePartitions(Rig& rig) {
  rig.machine().WriteFile("d.img",
                          PartitionedImage(1000, {{4, 8, "DOS  Data      WORK    1 MB"},
                                                  {8, 40, "ZAM  Backup    SAFE    4 MB"}}));
}

TEST(ScanCommand, TheProgressWindowOfAPartitionWriteAndCompareScan) {
  Rig rig(kPartitioned);
  WritePartitions(rig);
  // Write and compare scan of partition 2, scan only, no listing, SCAN.
  rig.keys().Keys({kEnter, '1', '2', '2', '2', '2', '1', '1'});
  rig.keys().Text("SCAN");
  rig.keys().Key(kEnter);
  ASSERT_FALSE(rig.Run());
  // The divider under the labels carries the pass; the figures are those at the end of the
  // read pass, in which block 300 of partition 2 failed.
  zamtest::ExpectScreen(
      rig.pc(), {
               "♦ZAMPREP 3.36.2  -  SCSI Drive Preparation           6/15/94        10:00:01 AM ",
               "▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒",
               "▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒",
               "▒▒▒┌───────────── Drives ──────────────┐▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒",
               "▒▒▒│  1 │ ZAMS┌─────────────────────────────────────────────────┐▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒",
               "▒▒▒└───┌──────│             Write and Compare Scan              │▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒",
               "▒▒▒▒▒▒▒│  1 │ ├────────────┬───────────┬─────────────┬──────────┤▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒",
               "▒▒▒▒▒▒▒│  2 │ │ Count      │ Blocks    │ Bytes       │ Percent  │▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒",
               "▒▒▒▒▒▒▒│  3 │ ├────────────┼─── Pass 2: Reading ─────┼──────────┤▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒",
               "▒▒▒▒▒▒▒│  4┌──│ Drive      │      1000 │      512000 │ 100.00%  │▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒",
               "▒▒▒▒▒▒▒└───│  │ Current    │       640 │      327680 │  64.00%  │▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒",
               "▒▒▒▒▒▒▒▒▒▒▒│  │ Partition  │       512 │      262144 │ 100.00%  │▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒",
               "▒▒▒▒▒▒▒▒▒▒▒│  │ Part. Done │       512 │      262144 │ 100.00%  │▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒",
               "▒▒▒▒▒▒▒▒▒▒▒│  │ Errors     │         1 │         512 │   0.10%  │▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒",
               "▒▒▒▒▒▒▒▒▒▒▒└──│ Bad Reads  │         1 │         512 │   0.20%  │▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒",
               "▒▒▒▒▒▒▒▒▒▒▒▒▒▒│ Bad Writes │         0 │           0 │   0.00%  │▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒",
               "▒▒▒▒▒▒▒▒▒▒▒▒▒▒├────────────┴───────────┴─────────────┴──────────┤▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒",
               "▒▒▒▒▒▒▒▒▒▒▒▒▒▒│          Scan complete.  Press a key.           │▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒",
               "▒▒▒▒▒▒▒▒▒▒▒▒▒▒└─────────────────────────────────────────────────┘▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒",
               "▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒",
               "▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒",
               "▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒",
               "▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒",
               "▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒",
               " Drive One scanning, ESC stops: ZAMSIM   VIRTUAL DISK     1.00                  ",
           });
}

TEST(ScanWindow, TheFiguresOfUnitsOf2GiBAndMoreNeed64Bits) {
  // The largest last block address function 05h gives, FFFFFFh, counts as 2^24 blocks: 2^33
  // bytes, past any 32-bit product (a 2 GiB unit's 2^31 already wraps a signed one).
  Rig rig(kPartitioned);
  rig.machine().Run([&](pc::Pc&) {
    SessionRig sr(rig);
    prep::ScanTarget target;
    target.block_size = 512;
    target.block_count = 16777216;
    prep::ScanListing listing(sr.session());
    prep::ScanWindow window(sr.session(), target, listing);
    prep::ScanJob job;
    job.last_block = 16777215;
    window.RunStarts(job);
    job.blocks_done = 8388608;
    window.Update(job);
    EXPECT_TRUE(rig.Shows("Drive      \u2502  16777216 \u2502  8589934592 \u2502 100.00%"));
    EXPECT_TRUE(rig.Shows("Current    \u2502   8388608 \u2502  4294967296 \u2502  50.00%"));
  });
}

// The example machines of examples/, as a user starts them.
std::string Example(const std::string& name) {
  std::ifstream in(std::string(ZAM_SOURCE_DIR) + "/examples/" + name, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  EXPECT_FALSE(text.str().empty()) << name;
  return text.str();
}

TEST(ExampleMachines, AnOpticalDriveOfKindRIsNotAskedForPermission) {
  Rig rig(Example("scan-mo-kind-r.ini"));
  rig.machine().CreateImage("scan-mo-kind-r.img", 65536 * 512);
  rig.keys().Keys({kEnter, '1', '2', '3'});
  ASSERT_FALSE(rig.Run());
  EXPECT_TRUE(rig.Shows("Write a listing of the bad blocks to a file?"));
  EXPECT_FALSE(rig.Shows("Reassign the bad blocks"));
}

TEST(ExampleMachines, ADriveThatRefusesReassignmentFillsTheListOnce) {
  Rig rig(Example("scan-refuses-reassign.ini"));
  rig.keys().Keys({kEnter, '1', '2', '3', '2', '1'});  // verify scan, reassign, no listing
  ASSERT_FALSE(rig.Run());
  EXPECT_TRUE(rig.Shows("The list of blocks to reassign is full (2046 blocks)"));
}

TEST(ExampleMachines, AWriteProtectedDriveKeepsItsSpares) {
  Rig rig(Example("scan-write-protected.ini"));
  rig.keys().Keys({kEnter, '1', '2', '2', '2', '1'});  // write and compare, reassign, no listing
  rig.keys().Text("SCAN");
  rig.keys().Key(kEnter);
  AfterScan(rig.keys(), 100000);
  ASSERT_FALSE(rig.Run());
  EXPECT_TRUE(rig.Shows("Bad Writes \u2502      8192 \u2502")) << rig.Screen();
  EXPECT_TRUE(PassThroughs(rig, op::kReassignBlocks).empty());
}

TEST(ScanCommand, A520ByteDiskWhoseDefaultIs512ScansIn520ByteBlocks) {
  Rig rig(
      "[unit 0.0]\ntype = disk\nimage = d.img\nblocks = 1000\nmedium_format = 520\n"
      "bad = 500\n");
  rig.keys().Keys({kEnter, '1', '2', '1', '1', '1'});  // read scan, scan only, no listing
  AfterScan(rig.keys());
  ASSERT_FALSE(rig.Run());
  EXPECT_TRUE(rig.Shows("Scan complete.  Press a key.")) << rig.Screen();
  const std::vector<LoggedCommand> reads = PassThroughs(rig, op::kRead10);
  ASSERT_FALSE(reads.empty());
  EXPECT_EQ(reads[0].blocks(), 57344 / 520) << "the buffer holds 110 blocks of 520 bytes";
  EXPECT_TRUE(rig.Shows("Errors     \u2502         1 \u2502         520 \u2502"));
}

TEST(ScanCommand, APartitionThatCannotBeScannedIsRefused) {
  Rig rig(kPartitioned);
  // Partition 2 ends where it starts; partition 3 reaches past block 999.
  rig.machine().WriteFile(
      "d.img", PartitionedImage(1000, {{4, 8, "one"}, {10, 10, "empty"}, {60, 70, "beyond"}}));
  for (uint16_t partition : {'2', '3'}) {
    rig.keys().Keys({kEnter, '1', '2', '3', '2', partition});
    ASSERT_FALSE(rig.Run());
    EXPECT_TRUE(rig.Shows("The drive's block count does not fit its capacity:"));
    EXPECT_TRUE(PassThroughs(rig, op::kVerify10).empty());
    rig.machine().PowerOff();
  }
}

TEST(ScanCommand, ACancelledScanKeepsThePreviousResultsForTheDefectViews) {
  Rig rig(kPartitioned);
  WritePartitions(rig);
  // A verify scan of the whole unit finds block 300; the next scan is cancelled in its area
  // menu; View Defects still shows what the first one found.
  rig.keys().Keys({kEnter, '1', '2', '3', '1', '1', '1'});
  AfterScan(rig.keys());
  rig.keys().Keys({kEnter, kEsc, '3', kEsc, '4'});
  ASSERT_FALSE(rig.Run());
  EXPECT_TRUE(rig.Shows("   # 2    \u2502  SAFE          \u2502     1   ")) << rig.Screen();
}

TEST(ScanCommand, WithoutMemoryForTheBufferTheAlertHasItsOwnHelp) {
  struct Case {
    uint16_t item;  // of Scan Options
    const char* help;
    uint8_t opcode;
  };
  for (const Case& c : {Case{'3', "Not Enough Memory for a Verify Scan", op::kVerify10},
                        Case{'1', "Not Enough Memory for a Read Scan", op::kRead10}}) {
    // The heap leaves less than 16 KB for the buffer once the program has started.
    Rig rig(std::string(kPartitioned) + "[machine]\nheap = 33000\n");
    rig.keys().Keys({kEnter, '1', '2', c.item, '1', '1', kF1});
    ASSERT_FALSE(rig.Run());
    EXPECT_TRUE(rig.Shows(c.help)) << rig.Screen();
    EXPECT_TRUE(PassThroughs(rig, c.opcode).empty());
  }
}

TEST(ScanCommand, FunctionKeysDuringAScanAreDroppedAndTheScanGoesOn) {
  Rig rig(kPartitioned);
  rig.keys().Keys({kEnter, '1', '2', '3', '1', '1', kF1, 0x4300 /* F9 */, 'x'});
  AfterScan(rig.keys());
  ASSERT_FALSE(rig.Run());
  EXPECT_TRUE(rig.Shows("Scan complete.  Press a key.")) << rig.Screen();
  EXPECT_FALSE(rig.Shows("Help!"));
  EXPECT_FALSE(rig.Shows("Control Panel"));
}

TEST(ScanCommand, AWriteAndCompareScanOfAPartitionedDriveEndsWithARestart) {
  Rig rig(kPartitioned);
  // Whole unit, scan only, no listing, SCAN; the scan zeroes the partition table, so every
  // run starts from a partitioned image again.
  const auto scan = [&] {
    WritePartitions(rig);
    rig.keys().Keys({kEnter, '1', '2', '2', '1', '1', '1'});
    rig.keys().Text("SCAN");
    rig.keys().Key(kEnter);
    AfterScan(rig.keys());
    rig.keys().Key(kEnter);
  };
  scan();
  ASSERT_FALSE(rig.Run());
  EXPECT_TRUE(rig.Shows("The write and compare scan is complete.")) << rig.Screen();
  rig.machine().PowerOff();
  // "comp success", keep the block found, leave every menu: the last dialog, then the restart.
  scan();
  rig.keys().Keys({kEnter, kEsc, kEsc, kEsc, kEsc, kEnter});
  ASSERT_TRUE(rig.Run()) << rig.Screen();
  EXPECT_TRUE(rig.outcome().restarted);
}

TEST(ScanCommand, AfterAPlainScanTheProgramEndsNormally) {
  Rig rig(kPartitioned);
  WritePartitions(rig);
  rig.keys().Keys({kEnter, '1', '2', '1', '1', '1', '1'});  // read scan, whole unit
  AfterScan(rig.keys());
  rig.keys().Keys({kEnter, kEsc, kEsc, kEsc, kEsc});
  ASSERT_TRUE(rig.Run()) << rig.Screen();
  EXPECT_FALSE(rig.outcome().restarted);
  EXPECT_EQ(rig.outcome().exit_code, 0);
}

// Every text of the scan windows fits where it is drawn: the progress window's labels between
// its dividers and its rows inside its 49 columns, the file name window's lines, the warning's
// lines, the Defects header's parts and the Defect List's headings.
TEST(ScanResources, TheWindowsTextsFitTheirPlaces) {
  Rig rig("[driver]\npresent = no\n");
  rig.machine().Run([&](pc::Pc&) {
    SessionRig sr(rig);
    gui::Gui& g = sr.gui();
    struct Fit {
      const char* key;
      size_t width;
    };
    const Fit fits[] = {
        {"title", 11},           {"blocks", 10},
        {"bytes", 12},           {"percent", 9},
        {"total", 11},           {"current", 11},
        {"errors", 9},           {"read", 11},
        {"write", 11},           {"par tot", 11},
        {"par cur", 11},         {"verify scan", 49},
        {"surface scan", 49},    {"comp scan", 49},
        {"press key", 49},       {"pass1", 23},
        {"pass2", 23},           {"enter file 1", 39},
        {"enter file 2", 39},    {"enter file 3", 5},
        {"compscan warn 1", 49}, {"compscan warn 2", 49},
        {"compscan warn 3", 49}, {"compscan warn 4", 49},
        {"number", 10},          {"pars name", 16},
        {"part block pos", 40},
    };
    for (const Fit& f : fits) EXPECT_LE(gui::GetText(g, f.key).size(), f.width) << f.key;
    EXPECT_EQ(gui::GetText(g, "pass1").size(), gui::GetText(g, "pass2").size())
        << "the second covers the first";
    EXPECT_LE(gui::ReplaceAll(gui::GetText(g, "block bytes"), "$bytes", "32768").size(), 49u);
    // Status lines: the number word, and for "scan device" the 31 characters of the drive.
    EXPECT_LE(gui::ReplaceAll(gui::GetText(g, "scan with help"), "$drive", "Thirteen").size(), 79u);
    EXPECT_LE(gui::ReplaceAll(gui::GetText(g, "scan device"), "$drive", "Thirteen").size() + 31,
              79u);
    for (const char* key : {"badpars recommend", "block defects", "block defects esc"}) {
      EXPECT_LE(gui::GetText(g, key).size(), 79u) << key;
    }
    std::vector<std::string> items;
    std::string keys, message;
    int count = 0, rows = 0, cols = 0, fore = 0, back = 0;
    gui::GetMenu(g, "Scan Area", items, keys, count, rows, cols, fore, back, message);
    ASSERT_EQ(count, 2) << "item 2 opens the partition list";
    EXPECT_EQ(items[0].size(), items[1].size());
  });
}

}  // namespace
}  // namespace preptest
