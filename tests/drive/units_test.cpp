// The unit table over the emulated driver: discovery, refreshes, the drive list with its
// partition tables, the device kind file, the capacity correction and the figure checks.
#include "drive/units.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/test_machine.h"

namespace drive {
namespace {

// A 512-byte block 0 with partitions of the given sizes (in 16-block groups) from group 4,
// and a description block per partition whose name field (characters 16-23) is given.
void WritePartitions(zamtest::TestMachine& rig, const std::string& image,
                     const std::vector<uint32_t>& groups, uint32_t block_size = 512) {
  std::vector<uint8_t> block0(512, 0);
  PartitionTable table;
  for (size_t i = 0; i < groups.size(); ++i) {
    PartitionEntry source;
    source.kind = kKindMarked;
    // Start keeps its default, so the end is the length in groups; AppendEntry chooses the real
    // position.
    source.end = groups[i];
    PartitionEntry placed;
    // In the first round the table is empty, so AppendEntry also creates the signature.
    ASSERT_EQ(AppendEntry(block0.data(), block0.size(), table, source, 1u << 20, &placed),
              TableWrite::kOk);
    // The next append needs the table with the entry just written, or it would place its partition
    // on the same groups.
    table = ReadPartitionTable(block0.data(), block0.size(), TableEnd::kBytes0And1BothZero);
  }
  // Opening for both input and output keeps the existing content and does not create a file, so
  // the image must have been created before.
  std::fstream out(rig.Path(image), std::ios::in | std::ios::out | std::ios::binary);
  out.write(reinterpret_cast<const char*>(block0.data()), 512);
  for (size_t i = 0; i < groups.size(); ++i) {
    // The prefix puts the name at offset 15, which is character 16. Padding with blanks keeps zero
    // bytes out of the line, so NAME2 reads back as eight characters.
    std::string line = "DOS  Data      NAME" + std::to_string(i + 1);
    line.resize(kDescriptionBytes, ' ');
    // The description of partition n is in block n, so its offset depends on the unit's block
    // size, while the table is at offset 0.
    out.seekp(static_cast<std::streamoff>((i + 1) * block_size));
    out.write(line.data(), static_cast<std::streamsize>(line.size()));
  }
}

// Five units on two adapters: one at target 7, a tape, an MO unit and two disks, the last with
// 2048-byte blocks. The first test expects four of them in the unit table and three in the drive
// list.
constexpr char kUnits[] = R"([driver]
adapters = 2
[unit 0.0]
type = disk
image = d0.img
blocks = 4096
vendor = "ZAMTEST"
product = "FIRST"
revision = "2.5"
[unit 0.3]
type = tape
image = t.tap
[unit 0.5]
type = mo
image = mo.img
blocks = 8192
[unit 0.7]
type = disk
image = d7.img
blocks = 64
[unit 1.2]
type = disk
image = d12.img
blocks = 2048
block_size = 2048
)";

TEST(UnitTable, DiscoveryListsEveryAnsweringUnitButTarget7AndOffersOnlyDiskLikeOnes) {
  zamtest::TestMachine rig(kUnits);
  rig.CreateImage("t.tap", 0);
  rig.CreateImage("mo.img", 8192 * 512);
  pc::Pc& m = rig.Boot();
  UnitTable units;
  ScanAdapters(m, units);
  ASSERT_EQ(units.count(), 4);
  EXPECT_EQ(units.at(1).address, MakeUnitAddress(0, 0, 0));
  EXPECT_EQ(units.at(2).address, MakeUnitAddress(0, 3, 0));
  EXPECT_EQ(units.at(3).address, MakeUnitAddress(0, 5, 0));
  EXPECT_EQ(units.at(4).address, MakeUnitAddress(1, 2, 0));
  // Channel and target are checked apart from the packed address, on the one unit where they are
  // both nonzero and differ.
  EXPECT_EQ(units.at(4).channel, 1);
  EXPECT_EQ(units.at(4).target, 2);

  const UnitInfo& first = units.at(1);
  EXPECT_EQ(first.device_type, kDirectAccess);
  EXPECT_EQ(first.blocks, 4095) << "the 05h figure is the last block, stored unchanged";
  EXPECT_EQ(first.block_size, 512);
  EXPECT_EQ(first.capacity_bytes, 4095 * 512);
  // 4095 * 512 is 2096640 bytes, just under two times 1048576, and the fraction is dropped.
  EXPECT_EQ(first.megabytes, 1);
  // Vendor, product and revision keep their fixed widths of 8, 16 and 4 characters with trailing
  // blanks; the name is the three joined, 28 characters.
  EXPECT_EQ(first.vendor, "ZAMTEST ");
  EXPECT_EQ(first.product, "FIRST           ");
  EXPECT_EQ(first.revision, "2.5 ");
  EXPECT_EQ(first.name, "ZAMTEST FIRST           2.5 ");
  EXPECT_EQ(units.at(2).device_type, 1);
  EXPECT_EQ(units.at(3).device_type, kRemovableMedium);

  DriveList drives;
  BuildDriveList(m, units, drives);
  ASSERT_EQ(drives.count(), 3) << "the tape stays in the unit table only";
  // Drive entries point at the records in the unit table. Their numbers differ once a unit is left
  // out: drive 2 is unit 3 here.
  EXPECT_EQ(drives.at(1).unit, &units.at(1));
  EXPECT_EQ(drives.at(2).unit, &units.at(3));
  EXPECT_EQ(drives.at(3).unit, &units.at(4));
}

TEST(UnitTable, ARefreshKeepsTheRecordAndItsPlace) {
  zamtest::TestMachine rig(kUnits);
  rig.CreateImage("t.tap", 0);
  rig.CreateImage("mo.img", 8192 * 512);
  pc::Pc& m = rig.Boot();
  UnitTable units;
  ScanAdapters(m, units);
  UnitInfo* before = &units.at(3);
  // A wrong figure that the probe has to overwrite with 8191. It also shows that the record is
  // refreshed in place, so pointers held by the drive list stay valid.
  before->blocks = 7;
  DriveList drives;
  BuildDriveList(m, units, drives);
  EXPECT_EQ(ProbeUnit(m, units, MakeUnitAddress(0, 5, 0)), before);
  EXPECT_EQ(units.count(), 4);
  EXPECT_EQ(&units.at(3), before);
  EXPECT_EQ(drives.at(2).unit->blocks, 8191) << "both lists see the refreshed figures";
  EXPECT_EQ(ProbeUnit(m, units, MakeUnitAddress(0, 6, 0)), nullptr) << "an empty address";
  EXPECT_EQ(units.count(), 4);
}

TEST(UnitTable, WithoutTheDriverNothingIsFound) {
  zamtest::TestMachine rig("[driver]\npresent = no\n");
  UnitTable units;
  ScanAdapters(rig.Boot(), units);
  EXPECT_EQ(units.count(), 0);
}

// The unit is still listed with its capacity; only the texts are blank, at their full width of 8 +
// 16 + 4 characters.
TEST(UnitTable, AFailedInquiryLeavesBlankTexts) {
  zamtest::TestMachine rig(
      "[unit 0.0]\ntype = disk\nimage = d.img\nblocks = 64\nrefuse = INQUIRY\n");
  UnitTable units;
  ScanAdapters(rig.Boot(), units);
  ASSERT_EQ(units.count(), 1);
  EXPECT_EQ(units.at(1).name, std::string(28, ' '));
  EXPECT_EQ(units.at(1).blocks, 63);
}

TEST(PartitionRead, ReadsEntriesAndDescriptionsOfA512ByteUnit) {
  zamtest::TestMachine rig("[unit 0.0]\ntype = disk\nimage = d.img\nblocks = 4096\n");
  rig.CreateImage("d.img", 4096 * 512);
  // The table goes into the image before the machine boots. After that the units have to be
  // scanned before BuildDriveList, which works from the unit table.
  WritePartitions(rig, "d.img", {8, 4});
  pc::Pc& m = rig.Boot();
  UnitTable units;
  ScanAdapters(m, units);
  DriveList drives;
  BuildDriveList(m, units, drives);
  const DriveEntry& d = drives.at(1);
  ASSERT_EQ(d.partition_count(), 2);
  // The count is also stored in the unit record, not only in the drive entry.
  EXPECT_EQ(d.unit->partition_count, 2);
  ASSERT_EQ(d.descriptions.size(), 2u);
  EXPECT_EQ(d.descriptions[1].Name(), "NAME2   ");
  // Partition 1 is groups 4-11 (blocks 64-191), partition 2 groups 12-15 (192-255).
  EXPECT_EQ(PartitionOfBlock(d, 63), 0);
  EXPECT_EQ(PartitionOfBlock(d, 64), 1);
  EXPECT_EQ(PartitionOfBlock(d, 191), 1);
  EXPECT_EQ(PartitionOfBlock(d, 192), 2);
  EXPECT_EQ(PartitionOfBlock(d, 256), 0);
  // The number is right-aligned behind the word, and a block outside all partitions gets a fixed
  // text.
  EXPECT_EQ(PartitionName(d, 192), "Partition   2");
  EXPECT_EQ(PartitionName(d, 5), "UnPartitioned");
}

TEST(PartitionRead, OtherBlockSizesAndUnreadableTablesHaveNoPartitions) {
  zamtest::TestMachine rig(R"([unit 0.0]
type = disk
image = big.img
blocks = 1024
block_size = 2048
[unit 0.1]
type = disk
image = bad.img
blocks = 1024
bad = 0
)");
  rig.CreateImage("big.img", 1024 * 2048);
  rig.CreateImage("bad.img", 1024 * 512);
  // Both carry a valid table; the 2048-byte unit's block 0 is larger than the table buffer.
  WritePartitions(rig, "big.img", {8}, 2048);
  WritePartitions(rig, "bad.img", {8});
  pc::Pc& m = rig.Boot();
  UnitTable units;
  ScanAdapters(m, units);
  DriveList drives;
  BuildDriveList(m, units, drives);
  ASSERT_EQ(drives.count(), 2);
  for (int n = 1; n <= 2; ++n) {
    EXPECT_EQ(drives.at(n).partition_count(), 0) << "drive " << n;
    EXPECT_EQ(drives.at(n).unit->partition_count, 0) << "drive " << n;
    // On the 512-byte unit, block 100 would be in partition 1, blocks 64-191, if its table had
    // been read.
    EXPECT_EQ(PartitionOfBlock(drives.at(n), 100), 0);
  }
}

TEST(PartitionOfBlock, BlockSizesWithoutAWholeFactorMatchNothing) {
  UnitInfo unit;
  DriveEntry d;
  d.unit = &unit;
  PartitionEntry e;
  e.kind = 1;
  e.start = 0;
  e.end = 4;
  // The entries are set directly, without a block 0 or a signature; the lookup needs only them and
  // the unit's block size.
  d.table.entries = {e};
  // A group is 8192 bytes: size 0 cannot divide it, and 16384 gives a factor of zero. Block 0
  // would otherwise match, as the partition starts at group 0.
  for (uint16_t size : {0, 16384}) {
    unit.block_size = size;
    EXPECT_EQ(PartitionOfBlock(d, 0), 0) << size;
  }
  unit.block_size = 1024;  // 8 blocks per group
  EXPECT_EQ(PartitionOfBlock(d, 31), 1);
  EXPECT_EQ(PartitionOfBlock(d, 32), 0);
}

// The 24-character key of the device kind file, as INQUIRY gives it.
const std::string kMoName = std::string("OPTICO  ") + "MO-DRIVE 650    ";

// Looks up the same 24-character name each time, so the cases differ only in the content of the
// file.
MoKind Kind(const std::string& file) {
  return LookupMoKind(std::span(reinterpret_cast<const uint8_t*>(file.data()), file.size()),
                      kMoName);
}

TEST(MoKindFile, TheWindowSlidesOverAnyBytesAndTheNextLetterIsTheKind) {
  struct Case {
    std::string file;
    MoKind kind;
  };
  // The match needs all 24 characters in a row and the letter directly behind them. A line break
  // inside the name or one blank too few breaks it, while text or another entry in front does not.
  const Case cases[] = {
      {kMoName + "S", MoKind::kS},
      {"; comment\r\n" + kMoName + "H\r\n", MoKind::kH},
      {"OTHER   DRIVE           R" + kMoName + "M", MoKind::kM},  // no line break before it
      {"xx" + kMoName.substr(0, 10) + "\r\n" + kMoName.substr(10) + "R", MoKind::kNone},
      {kMoName + "R", MoKind::kR},
      {kMoName + "s", MoKind::kNone},  // letters are case sensitive
      {kMoName + "X", MoKind::kNone},
      {kMoName, MoKind::kNone},  // no letter at the end
      {"OPTICO  MO-DRIVE 650   S", MoKind::kNone},
      {"", MoKind::kNone},
  };
  for (const Case& c : cases) EXPECT_EQ(Kind(c.file), c.kind) << c.file;
  // A name shorter than the window never matches, even a file of blanks.
  const std::string blanks(40, ' ');
  EXPECT_EQ(LookupMoKind(std::span(reinterpret_cast<const uint8_t*>(blanks.data()), 40), "  "),
            MoKind::kNone);
}

TEST(MoKindFile, ReadsTheFileInPiecesAcrossTheirBorders) {
  zamtest::TestMachine rig("");
  // The name ends exactly at the end of the first 512-byte piece; the letter starts the next.
  std::string file(512 - kMoName.size(), '.');
  file += kMoName + "H";
  rig.WriteFile("drive_c/ZAMPREP.MO", file);
  pc::Pc& m = rig.Boot();
  EXPECT_EQ(LookupMoKindInFile(m.dos(), "C:\\ZAMPREP.MO", kMoName), MoKind::kH);
  // A file that does not exist gives the same result as one without a match.
  EXPECT_EQ(LookupMoKindInFile(m.dos(), "C:\\MISSING.MO", kMoName), MoKind::kNone);
}

// Both units have 1000 blocks and answer 1999 to the capacity command, so only the model name
// tells them apart.
TEST(CapacityCorrection, TheModelTakesReadCapacityAndInvalidSizesTheDefault) {
  zamtest::TestMachine rig(R"([unit 0.0]
type = disk
image = nec.img
blocks = 1000
vendor = "NEC"
product = "SD040S-100"
read_capacity = 1999
[unit 0.1]
type = disk
image = other.img
blocks = 1000
read_capacity = 1999
)");
  pc::Pc& m = rig.Boot();
  UnitTable units;
  ScanAdapters(m, units);
  UnitInfo& nec = units.at(1);
  UnitInfo& other = units.at(2);
  ASSERT_TRUE(IsCapacityModel(nec));
  EXPECT_FALSE(IsCapacityModel(other));
  EXPECT_TRUE(CorrectCapacity(m, nec, true, 1024));
  EXPECT_EQ(nec.blocks, 1999) << "the last block address, without adding 1";
  EXPECT_EQ(nec.block_size, 512);
  // The other unit keeps 999, the last block of its 1000, and the false result says that no
  // capacity was taken over.
  EXPECT_FALSE(CorrectCapacity(m, other, false, 1024));
  EXPECT_EQ(other.blocks, 999);

  // 500 is not a valid block size, so the last argument, 1024, takes its place.
  other.block_size = 500;
  CorrectCapacity(m, other, false, 1024);
  EXPECT_EQ(other.block_size, 1024);
  EXPECT_EQ(other.reported_block_size, 512) << "the substitute is not what the drive reported";
}

// 384 is three times 128 and passes, so a size need not be a power of two. Zero and negative sizes
// are invalid even when 128 divides them.
TEST(FigureChecks, BlockSizeInvalidAndOddBlocks) {
  EXPECT_FALSE(BlockSizeInvalid(384));
  EXPECT_FALSE(BlockSizeInvalid(128));
  EXPECT_TRUE(BlockSizeInvalid(500));
  EXPECT_TRUE(BlockSizeInvalid(0));
  EXPECT_TRUE(BlockSizeInvalid(-128));

  UnitInfo unit;
  unit.capacity_bytes = int64_t{4194303} * 1024;  // a unit over 2 GiB: no 32-bit product
  // Block size times block count is compared with the stored capacity. Here the two are equal;
  // counts of zero or below are reported as odd.
  EXPECT_FALSE(OddBlocksCheck(unit, 1024, 4194303));
  EXPECT_TRUE(OddBlocksCheck(unit, 1024, 0));
  EXPECT_TRUE(OddBlocksCheck(unit, 1024, -1));
  EXPECT_TRUE(OddBlocksCheck(unit, 512, 4194303)) << "a smaller block size: half the capacity";
  EXPECT_FALSE(OddBlocksCheck(unit, 1024, 3774873)) << "just above 90 %";
}

TEST(DeviceTexts, LineBreakingBytesBecomeBlanksForTextFiles) {
  // The length is given because the zero byte would otherwise end the text after C. The literal is
  // split before E because E is a hex digit and would be read as part of the \x1A escape.
  EXPECT_EQ(TextFileSafe(std::string("A\rB\nC\0D\x1A"
                                     "E",
                                     9)),
            "A B C D E");
}

}  // namespace
}  // namespace drive
