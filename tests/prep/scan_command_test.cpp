// The scan command's screens and questions through the program: the progress window, the kind
// that is not asked for permission, the partitions that cannot be scanned, the results a cancel
// keeps, the memory alert and its help, and how the program ends after a scan.
#include <gtest/gtest.h>

#include <string>

#include "platform/headless.h"
#include "scsi/commands.h"
#include "tests/prep/scan_fixtures.h"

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
  rig.machine().WriteFile(
      "d.img", PartitionedImage(1000, {{4, 8, "DOS  Data      WORK    1 MB"},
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
  EXPECT_TRUE(ScreenIs(rig, {
      "♦ZAMPREP 3.36.2  -  SCSI Drive Preparation           6/15/94        10:00:01 AM ",
      "▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒",
      "▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒",
      "▒▒▒┌───────────── Drives ──────────────┐▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒",
      "▒▒▒│  1 │ ZAMS┌─────────────────────────────────────────────────┐▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒",
      "▒▒▒└───┌──────│             Write and Compare Scan              │▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒",
      "▒▒▒▒▒▒▒│  1 │ ├────────────┬───────────┬─────────────┬──────────┤▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒",
      "▒▒▒▒▒▒▒│  2 │ │ Progress   │ Blocks    │ Bytes       │ Percent  │▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒",
      "▒▒▒▒▒▒▒│  3 │ ├────────────┼─── Pass 2: Reading ─────┼──────────┤▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒",
      "▒▒▒▒▒▒▒│  4┌──│ Drive      │      1000 │      512000 │ 100.00%  │▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒",
      "▒▒▒▒▒▒▒└───│  │ Now At     │       640 │      327680 │  64.00%  │▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒",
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
  }));
}

TEST(ScanCommand, AnOpticalDriveOfKindRIsNotAskedForPermission) {
  Rig rig(R"([unit 0.0]
type = mo
image = mo.img
blocks = 2000
vendor = "ZAMSIM"
product = "R DRIVE"
mo_kind = R
)");
  rig.machine().CreateImage("mo.img", 2000 * 512);
  rig.machine().WriteFile("drive_c/ZAMPREP.MO", "ZAMSIM  R DRIVE         R\r\n");
  rig.keys().Keys({kEnter, '1', '2', '3'});
  ASSERT_FALSE(rig.Run());
  EXPECT_TRUE(rig.Shows("Write a listing of the bad blocks to a file?"));
  EXPECT_FALSE(rig.Shows("Reassign the bad blocks"));
}

TEST(ScanCommand, APartitionThatCannotBeScannedIsRefused) {
  Rig rig(kPartitioned);
  // Partition 2 ends where it starts; partition 3 reaches past block 999.
  rig.machine().WriteFile("d.img", PartitionedImage(1000, {{4, 8, "one"}, {10, 10, "empty"},
                                                           {60, 70, "beyond"}}));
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
  // The heap leaves less than 16 KB for the buffer once the program has started.
  Rig rig(std::string(kPartitioned) + "[machine]\nheap = 27000\n");
  rig.keys().Keys({kEnter, '1', '2', '3', '1', '1', kF1});
  ASSERT_FALSE(rig.Run());
  EXPECT_TRUE(rig.Shows("Not Enough Memory for a Verify Scan")) << rig.Screen();
  EXPECT_TRUE(PassThroughs(rig, op::kVerify10).empty());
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

}  // namespace
}  // namespace preptest
