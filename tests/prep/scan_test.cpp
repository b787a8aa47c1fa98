// The scan commands through the program, driven by keys: the listing files byte for byte, the
// progress window, the questions before a scan and what each answer sends to the drive.
#include <gtest/gtest.h>

#include <filesystem>
#include <span>
#include <string>

#include "drive/units.h"
#include "prep/scan_listing.h"
#include "scsi/commands.h"
#include "tests/prep/scan_fixtures.h"
#include "tests/support/file_size_limit.h"

namespace preptest {
namespace {

namespace op = scsi::op;

constexpr char kDisk[] = R"([unit 0.0]
type = disk
image = d.img
blocks = 1000
vendor = "ACME"
product = "TESTDISK"
revision = "0.9"
)";

// The header of a whole-unit listing.
std::string Header(const std::string& operation) {
  return "DEVICE SCAN FOR DEFECTIVE BLOCKS ON\r\n"
         "Vendor ID      : ACME    \r\n"
         "Product Name   : TESTDISK        \r\n"
         "Revision Level : 0.9 \r\n"
         "\r\n"
         "Scan Operation : " +
         operation +
         "\r\n"
         "\r\n";
}
constexpr char kListHead[] =
    "ERROR LIST     ERROR TYPE\r\n"
    "BLOCK NUMBER   R-Read W-Write V-Verify\r\n"
    "--Start of Listing--\r\n";

// The end of a run with reassignment that found nothing.
constexpr char kCleanRunEnd[] =
    "---End of Listing---\r\n"
    "\r\n"
    "STATISTICS: Total Bad Blocks   = 0\r\n"
    "            Total Remap Errors = 0\r\n"
    "\r\n"
    "ERRORS PER PARTITIONS:\r\n"
    "UnPartitioned 0\r\n"
    "\r\n"
    "\r\n";

// Types the listing's name after "save to file?" (button 2).
void Listing(Rig& rig, const std::string& name) {
  rig.keys().Key('2');
  rig.keys().Text(name);
  rig.keys().Key(kEnter);
}

TEST(ScanListing, AWholeUnitScanListsEachBadBlockAndItsStatistics) {
  // Block 999 is the unit's last: function 05h reports it as the last block address.
  Rig rig(std::string(kDisk) + "bad = 170, 600, 999\n");
  // Drive 1, Scan Options, verify scan; scan only; a listing; "press key"; keep the blocks.
  rig.keys().Keys({kEnter, '1', '2', '3', '1'});
  Listing(rig, "whole.lst");
  AfterScan(rig.keys());
  rig.keys().Keys({kEnter, kEsc});
  ASSERT_FALSE(rig.Run());
  EXPECT_EQ(rig.machine().ReadFile("drive_c/WHOLE.LST"),
            Header("CRC/ECC+ Verification") + kListHead +
                "UnPartitioned, Block# 170   - V\r\n"
                "UnPartitioned, Block# 600   - V\r\n"
                "UnPartitioned, Block# 999   - V\r\n"
                "---End of Listing---\r\n"
                "\r\n"
                "STATISTICS: Total Bad Blocks   = 3\r\n"
                "\r\n"
                "ERRORS PER PARTITIONS:\r\n"
                "UnPartitioned 3\r\n"
                "\r\n"
                "\r\n");
  EXPECT_TRUE(rig.Shows("surface scans.  ESC returns")) << "back in Scan Options";
  EXPECT_TRUE(PassThroughs(rig, op::kReassignBlocks).empty());
}

TEST(ScanListing, DeviceTextsThatWouldBreakALineAreBlanksInTheHeaderOnly) {
  // INQUIRY texts are whatever the drive sent: CR, LF, NUL and 1Ah would end or split a line
  // of the listing (or end the file for DOS readers).
  drive::UnitInfo unit;
  unit.vendor = std::string("AC\rME\n\0X", 8);
  unit.product = std::string("DISK\x1A", 5) + std::string(11, ' ');
  unit.revision = std::string("0\r\n9", 4);
  drive::DriveEntry entry;
  entry.unit = &unit;
  prep::ScanJob job;
  job.kind = prep::ScanKind::kVerify;
  const std::string header = prep::ListingHeader(entry, job);
  EXPECT_EQ(header.substr(0, header.find("\r\n\r\n")),
            "DEVICE SCAN FOR DEFECTIVE BLOCKS ON\r\n"
            "Vendor ID      : AC ME  X\r\n"
            "Product Name   : DISK            \r\n"
            "Revision Level : 0  9");
  // The device kind file is still matched on the bytes as the drive sent them.
  const std::string mo = "x" + unit.mo_name() + "M";
  EXPECT_EQ(drive::LookupMoKind(std::span(reinterpret_cast<const uint8_t*>(mo.data()), mo.size()),
                                unit.mo_name()),
            drive::MoKind::kM);
}

TEST(ScanListing, ACleanScanListsNothingBetweenItsMarks) {
  Rig rig(kDisk);
  rig.keys().Keys({kEnter, '1', '2', '1', '2'});  // read scan, reassign
  Listing(rig, "clean.lst");
  AfterScan(rig.keys());
  rig.keys().Key(kEnter);
  ASSERT_FALSE(rig.Run());
  EXPECT_EQ(rig.machine().ReadFile("drive_c/CLEAN.LST"),
            Header("Read Verification") + kListHead + kCleanRunEnd);
}

TEST(ScanListing, APartitionScanNamesItsBlocksAndPartition) {
  Rig rig(std::string(kDisk) + "bad = 70, 300\n");
  rig.machine().WriteFile("d.img",
                          PartitionedImage(1000, {{4, 8, "DOS  Data      WORK    1 MB"},
                                                  {8, 40, "ZAM  Backup    SAFE    4 MB"}}));
  // Scan Area: one partition, the second; reassign; listing.
  rig.keys().Keys({kEnter, '1', '2', '1', '2', '2', '2'});
  Listing(rig, "part.lst");
  AfterScan(rig.keys());
  rig.keys().Key(kEnter);
  ASSERT_FALSE(rig.Run());
  EXPECT_EQ(rig.machine().ReadFile("drive_c/PART.LST"),
            Header("Read Verification") +
                "Partition Scan Operation : Block \r\n"
                "Block Range: 128 - 639\r\n"
                "\r\n"
                "Par Name: ZAM  Backup    SAFE    4 MB     \r\n"
                "\r\n" +
                kListHead +
                "Partition   2, Block# 300   - R\r\n"
                "---End of Listing---\r\n"
                "\r\n"
                "STATISTICS: Total Bad Blocks   = 1\r\n"
                "            Total Remap Errors = 0\r\n"
                "\r\n"
                "ERRORS PER PARTITIONS:\r\n"
                "Partition 1 - 0\r\n"
                "Partition 2 - 1\r\n"
                "UnPartitioned 0\r\n"
                "\r\n"
                "\r\n");
  EXPECT_EQ(GrownList(rig, "d.img"), "300") << "block 70 lies outside the partition";
}

TEST(ScanListing, AStoppedWriteAndCompareScanSaysSo) {
  Rig rig(std::string(kDisk) + "bad_write = 0\n");
  // Write and compare scan; scan only; listing; "scan" in lower case confirms; ESC, then Stop
  // (ESC again) after the first block; keep the one block found.
  rig.keys().Keys({kEnter, '1', '2', '2', '1'});
  Listing(rig, "comp.lst");
  rig.keys().Text("scan");
  rig.keys().Keys({kEnter, kEsc, kEsc, kEsc});
  ASSERT_FALSE(rig.Run());
  EXPECT_EQ(rig.machine().ReadFile("drive_c/COMP.LST"), Header("Read/Write Verification") +
                                                            kListHead +
                                                            "UnPartitioned, Block# 0   - W\r\n"
                                                            "<User Interrupted>\r\n"
                                                            "---End of Listing---\r\n"
                                                            "\r\n"
                                                            "STATISTICS: Total Bad Blocks   = 1\r\n"
                                                            "Defective Reads  =         0\r\n"
                                                            "Defective Writes =         1\r\n"
                                                            "\r\n"
                                                            "ERRORS PER PARTITIONS:\r\n"
                                                            "UnPartitioned 1\r\n"
                                                            "\r\n"
                                                            "\r\n");
  EXPECT_TRUE(PassThroughs(rig, op::kRead10).empty()) << "no read pass after the stop";
}

// A unit that stops answering (the driver's answer when it loses a real unit) or whose medium is
// taken out: the run ends at that command with the driver's words, counts and reassigns nothing
// (not every block left as a bad one), and the listing says why it ended.
TEST(ScanListing, AUnitThatStopsAnsweringEndsTheScanWithTheDriversWords) {
  const struct {
    const char* sense;
    const char* reason;
  } cases[] = {{"02/08/00", "(Logical Unit Communication Failure)."},
               {"02/3A/00", "(Medium Not Present)."}};
  for (const auto& c : cases) {
    for (const bool to_the_end : {false, true}) {
      Rig rig(std::string(kDisk) + "bad = 600\nfail = READ(10) " + c.sense + "\n");
      rig.keys().Keys({kEnter, '1', '2', '1', '2'});  // read scan, reassign
      Listing(rig, "lost.lst");
      if (to_the_end) rig.keys().Key(kEnter);  // the alert
      ASSERT_FALSE(rig.Run());
      if (!to_the_end) {
        EXPECT_TRUE(rig.Shows("The drive stopped answering: Drive Not Ready or Present"));
        EXPECT_TRUE(rig.Shows(c.reason)) << c.sense << "\n" << rig.Screen();
        continue;
      }
      EXPECT_EQ(
          rig.machine().ReadFile("drive_c/LOST.LST"),
          Header("Read Verification") + kListHead + "<Drive Stopped Answering>\r\n" + kCleanRunEnd)
          << c.sense;
      EXPECT_EQ(PassThroughs(rig, op::kRead10).size(), 1u) << c.sense << ": the scan went on";
      EXPECT_TRUE(PassThroughs(rig, op::kReassignBlocks).empty()) << c.sense;
      EXPECT_TRUE(rig.Shows("surface scans.  ESC returns")) << "back in Scan Options";
    }
  }
}

TEST(ScanListing, AnExistingFileIsReplacedOnlyWhenTheScanRuns) {
  struct Case {
    const char* what;
    std::vector<uint16_t> answer;  // after the name: "file exists" and what follows
    bool comp;
    bool scans;
    bool replaced;
  };
  const Case cases[] = {
      {"overwrite", {'1'}, false, true, true},
      {"no listing", {'3'}, false, true, false},
      {"the fourth button cancels the scan", {'4'}, false, false, false},
      {"overwrite, then ESC at SCAN WARNING", {'1', kEsc}, true, false, false},
      {"overwrite, then a wrong word at SCAN WARNING", {'1', 'x', kEnter}, true, false, false},
  };
  for (const Case& c : cases) {
    Rig rig(kDisk);
    rig.machine().WriteFile("drive_c/OLD.LST", "the user's file");
    rig.keys().Keys({kEnter, '1', '2', c.comp ? uint16_t{'2'} : uint16_t{'3'}, '1'});
    Listing(rig, "old.lst");
    for (uint16_t k : c.answer) rig.keys().Key(k);
    AfterScan(rig.keys());
    if (c.scans) rig.keys().Key(kEnter);
    ASSERT_FALSE(rig.Run()) << c.what;
    const bool scanned = !PassThroughs(rig, c.comp ? op::kWrite10 : op::kVerify10).empty();
    EXPECT_EQ(scanned, c.scans) << c.what;
    const std::string file = rig.machine().ReadFile("drive_c/OLD.LST");
    EXPECT_EQ(file != "the user's file", c.replaced) << c.what;
    int files = 0;
    for (const auto& e : std::filesystem::directory_iterator(rig.machine().Path("drive_c"))) {
      files += e.path().filename().string().find("OLD") != std::string::npos;
    }
    EXPECT_EQ(files, 1) << c.what << ": no new file left beside it";
  }
}

// A listing that does not reach its file in full (the disk fills up during the header or the
// statistics) never replaces the user's older file with a part of itself, and the screen says
// that it was not written.
TEST(ScanListing, AListingCutShortByAFullDiskKeepsTheOldFileAndIsSaid) {
  const struct {
    const char* what;
    const char* bad;
    rlim_t limit;  // bytes a file may hold
  } cases[] = {
      {"the statistics do not fit", "bad = 170, 600, 999\n", 400},
      {"the header does not fit", "", 200},
  };
  for (const auto& c : cases) {
    Rig rig(std::string(kDisk) + c.bad);
    rig.machine().WriteFile("d.img", std::string(1000 * 512, '\0'));  // made before the limit
    rig.machine().WriteFile("drive_c/OLD.LST", "the user's file");
    rig.keys().Keys({kEnter, '1', '2', '3', '1'});
    Listing(rig, "old.lst");
    rig.keys().Key('1');  // "file exists": Overwrite
    AfterScan(rig.keys());
    rig.keys().Key(kEnter);                    // "press key"
    if (*c.bad != '\0') rig.keys().Key(kEsc);  // "errs found, remap?": keep them
    {
      zamtest::FileSizeLimit limit(c.limit);
      ASSERT_FALSE(rig.Run()) << c.what;
    }
    EXPECT_TRUE(rig.Shows("The listing could not be written in full")) << c.what << "\n"
                                                                       << rig.Screen();
    EXPECT_EQ(rig.machine().ReadFile("drive_c/OLD.LST"), "the user's file") << c.what;
    int files = 0;
    for (const auto& e : std::filesystem::directory_iterator(rig.machine().Path("drive_c"))) {
      files += e.path().filename().string().find("OLD") != std::string::npos;
    }
    EXPECT_EQ(files, 1) << c.what << ": no new file left beside it";
  }
}

TEST(ScanListing, CancelAtSaveToFileEndsTheCommandAndAnUncreatableFileIsSaid) {
  {
    Rig rig(kDisk);
    rig.keys().Keys({kEnter, '1', '2', '3', '1', kEsc});  // "save to file?": ESC cancels
    ASSERT_FALSE(rig.Run());
    EXPECT_TRUE(rig.Shows("surface scans.  ESC returns")) << rig.Screen();
    EXPECT_TRUE(PassThroughs(rig, op::kVerify10).empty());
  }
  Rig rig(kDisk);
  rig.keys().Keys({kEnter, '1', '2', '3', '1'});
  Listing(rig, "nofolder\\scan.lst");
  ASSERT_FALSE(rig.Run());
  EXPECT_TRUE(rig.Shows("The listing file could not be created: check its")) << rig.Screen();
  rig.machine().PowerOff();
  rig.keys().Keys({kEnter, '1', '2', '3', '1'});
  Listing(rig, "nofolder\\scan.lst");
  rig.keys().Key(kEnter);  // the alert; the scan runs without a listing
  AfterScan(rig.keys());
  ASSERT_FALSE(rig.Run());
  EXPECT_TRUE(rig.Shows("Scan complete.  Press a key."));
}

TEST(ScanListing, NewNameAsksAgainAndEscScansWithoutAListing) {
  Rig rig(kDisk);
  rig.machine().WriteFile("drive_c/OLD.LST", "the user's file");
  rig.keys().Keys({kEnter, '1', '2', '3', '1'});
  Listing(rig, "old.lst");
  rig.keys().Key(kEsc);  // New Name (ESC): the window opens again with an empty field
  rig.keys().Text("new.lst");
  ASSERT_FALSE(rig.Run());
  EXPECT_TRUE(rig.Shows("Name of the listing file"));
  EXPECT_TRUE(rig.Shows("File:new.lst")) << rig.Screen();
  rig.machine().PowerOff();

  rig.keys().Keys({kEnter, '1', '2', '3', '1', '2', kEsc});
  AfterScan(rig.keys());
  ASSERT_FALSE(rig.Run());
  EXPECT_TRUE(rig.Shows("Scan complete.  Press a key.")) << "the scan ran without a listing";
  EXPECT_EQ(rig.machine().ReadFile("drive_c/OLD.LST"), "the user's file");
}

}  // namespace
}  // namespace preptest
