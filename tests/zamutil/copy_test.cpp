// Main-menu item 5: drive copy and partition copy, over a partition and added behind the last.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/zamutil/rig.h"

namespace zamutil::testing {
namespace {

void Fill(FakeUnit& u, uint8_t seed) {
  for (uint32_t b = 0; b < u.blocks(); ++b) {
    std::fill_n(u.block(b), u.block_size, static_cast<uint8_t>(seed + b));
  }
}

size_t CountCalls(const Rig& rig, uint8_t function, uint8_t unit, uint8_t count) {
  size_t n = 0;
  for (const BlockCall& c : rig.driver.block_calls) {
    n += c.function == function && c.unit == unit && c.count == count;
  }
  return n;
}

TEST(DriveCopy, CopiesEveryBlockInStepsOf128) {
  Rig rig;
  FakeUnit& src = rig.driver.AddUnit(0, 1000);
  FakeUnit& dst = rig.driver.AddUnit(8, 1200);
  Fill(src, 1);
  Fill(dst, 0x80);
  rig.Text("5");
  rig.Mark("question");
  rig.Text("d");
  rig.Mark("target");
  rig.Type("1");
  rig.Mark("warning");
  rig.Text("y");
  rig.Run();
  EXPECT_EQ(rig.Snap("question").At(6, 25, 28), "Copy (D)rive or (P)artition?");
  EXPECT_EQ(rig.Snap("warning").At(5, 26, 26), "-- Copy Drive to Drive  --");
  EXPECT_EQ(rig.Snap("warning").At(7, 27, 24), "Select Destination Drive");
  EXPECT_EQ(rig.Snap("target").At(9, 23, 27), "   Input Target ID (0-7) : ");
  EXPECT_EQ(rig.Snap("warning").At(9, 9, 64),
            "This will destroy ALL DATA on destination unit!  Continue (Y/N) ");
  EXPECT_EQ(rig.At(11, 21, 37), "Copying ZAM Unit : 0  to ZAM Unit : 8");
  EXPECT_EQ(rig.At(13, 25, 26), "Current Block Number : 896");
  EXPECT_EQ(CountCalls(rig, 0x02, 0, 128), 7u);
  EXPECT_EQ(CountCalls(rig, 0x03, 8, 104), 1u);
  EXPECT_EQ(std::memcmp(src.image.data(), dst.image.data(), src.image.size()), 0);
  EXPECT_EQ(dst.block(1000)[0], static_cast<uint8_t>(0x80 + 1000));
  EXPECT_EQ(rig.At(23, 26, 27), "Press - ESC Key to Continue");
}

TEST(DriveCopy, RefusalsBeforeAnyWrite) {
  struct Case {
    uint32_t dest_blocks;
    uint16_t dest_block_size;
    const char* target;
    const char* text;
  };
  const Case cases[] = {
      {999, 512, "1", "Destination Drive to Small"},
      {2000, 1024, "1", "Destination Block Size Differs"},
      {2000, 512, "3", "ERROR - Reading destination"},  // no unit at target 3... see below
  };
  for (const Case& c : cases) {
    Rig rig;
    rig.driver.AddUnit(0, 1000);
    FakeUnit& dst = rig.driver.AddUnit(8, c.dest_blocks, c.dest_block_size);
    if (std::string(c.target) == "3") dst.info_error = 0x02;
    rig.Text("5d");
    rig.Type(std::string(c.target) == "3" ? "1" : c.target);
    rig.Run();
    EXPECT_EQ(rig.At(21, 26, static_cast<int>(std::strlen(c.text))), c.text);
    EXPECT_EQ(CountCalls(rig, 0x03, 8, 128), 0u);
  }
}

TEST(DriveCopy, SameUnitIsRefusedAndEscGoesBackToTheQuestion) {
  Rig rig;
  rig.driver.AddUnit(0, 100);
  rig.Text("5d");
  rig.Type("0");
  rig.Mark("again");
  rig.Esc();
  rig.Mark("question");
  rig.Run();
  EXPECT_TRUE(rig.Seen("Cannot Be Same Unit Number"));
  EXPECT_EQ(rig.Snap("again").At(5, 26, 26), "-- Copy Drive to Drive  --");
  EXPECT_EQ(rig.Snap("question").At(6, 25, 28), "Copy (D)rive or (P)artition?");
}

TEST(DriveCopy, FailingPartWaySaysWhy) {
  struct Case {
    uint8_t code;
    const char* text;
  };
  for (const Case& c :
       {Case{0x0C, "  ERROR - GENERAL FAILURE"}, Case{0x0A, "  ERROR - UNKNOWN ERROR CODE 0A"}}) {
    Rig rig;
    rig.driver.AddUnit(0, 1000);
    FakeUnit& dst = rig.driver.AddUnit(8, 1000);
    if (c.code == 0x0C) {
      dst.fail_write_at = 300;
    } else {
      dst.fail_writes_with = c.code;
    }
    rig.Text("5d");
    rig.Type("1");
    rig.Text("y");
    rig.Run();
    EXPECT_EQ(rig.At(14, 0, static_cast<int>(std::strlen(c.text))), c.text);
    EXPECT_EQ(rig.At(23, 26, 27), "Press - ESC Key to Continue");
  }
}

TEST(DriveCopy, LargeBlocksMoveInStepsThatFitTheBuffer) {
  Rig rig;
  FakeUnit& src = rig.driver.AddUnit(0, 100, 2048);
  FakeUnit& dst = rig.driver.AddUnit(8, 100, 2048);
  Fill(src, 7);
  rig.Text("5d");
  rig.Type("1");
  rig.Text("y");
  rig.Run();
  EXPECT_EQ(CountCalls(rig, 0x02, 0, 32), 3u);
  EXPECT_EQ(CountCalls(rig, 0x02, 0, 4), 1u);
  EXPECT_EQ(src.image, dst.image);
}

// Source unit 0 with partitions; destination unit 8.
struct PartitionRig {
  Rig rig;
  FakeUnit& src;
  FakeUnit& dst;
  PartitionRig(uint32_t dest_blocks = 4096)
      : src(rig.driver.AddUnit(0, 4096)), dst(rig.driver.AddUnit(8, dest_blocks)) {
    Fill(src, 1);
    Fill(dst, 0x90);
    WriteTable(src, {{1, 4, 20, 0x01, "  SRC ONE"},    // 256 blocks, boot
                     {7, 20, 21, 0x10, "  SRC TWO"},   // 16 blocks
                     {1, 21, 22, 0x02, "  SPANS"},     // spans onto the next unit
                     {1, 22, 400, 0, "  PAST END"}});  // ends beyond the unit
    src.block(0)[0 + 11] = 0xAB;  // bytes without meaning travel with the entry
  }
  void Start(const std::string& partition) {
    rig.Text("5p");
    rig.Type(partition);
    rig.Text("y");
    rig.Type("1");
  }
};

TEST(PartitionCopy, OverAPartitionOfTheSameSize) {
  PartitionRig p;
  WriteTable(p.dst, {{2, 4, 8, 0, "  DST A"}, {2, 8, 24, 0x10, "  DST B"}});
  p.Start("1");
  p.rig.Mark("number");
  p.rig.Type("2");
  p.rig.Text("y");
  p.rig.Mark("destroy");
  p.rig.Text("y");
  p.rig.Run();
  EXPECT_EQ(p.rig.Snap("number").At(14, 21, 39), "Number of Partitions on Destination : 2");
  EXPECT_EQ(p.rig.Snap("number").At(17, 21, 40), "0 to Automatically add to Destination : ");
  EXPECT_EQ(p.rig.Snap("destroy").At(18, 25, 7), "  DST B");
  EXPECT_EQ(p.rig.At(21, 26, 25), "Total Megabytes copied: 0");
  EXPECT_EQ(p.rig.At(22, 26, 27), "Copy completed - no errors.");
  // Two full steps, no remainder; data of blocks 64-319 now at 128-383.
  EXPECT_EQ(CountCalls(p.rig, 0x03, 8, 128), 2u);
  EXPECT_EQ(p.dst.block(128)[0], p.src.block(64)[0]);
  EXPECT_EQ(p.dst.block(383)[511], p.src.block(319)[511]);
  EXPECT_EQ(p.dst.block(384)[0], static_cast<uint8_t>(0x90 + 384));
  // The description and the entry, with the destination's own start and end.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(p.dst.block(2)), 9), "  SRC ONE");
  const uint8_t* e = p.dst.block(0) + 16;
  EXPECT_EQ(std::vector<uint8_t>(e, e + 16),
            (std::vector<uint8_t>{1, 0, 8, 0, 0, 0, 24, 0, 0, 0, 0x01, 0xAB, 0, 0, 0, 0}));
}

TEST(PartitionCopy, SixteenBlocksAddedToAUnitWithoutPartitions) {
  PartitionRig p;
  p.Start("2");
  p.rig.Type("0");
  p.rig.Mark("add");
  p.rig.Text("y");
  p.rig.Run();
  EXPECT_EQ(p.rig.Snap("add").At(18, 21, 38), "Add to End of Destination Drive (Y/N) ");
  EXPECT_EQ(p.rig.At(21, 26, 25), "Total Megabytes copied: 0");
  EXPECT_EQ(CountCalls(p.rig, 0x03, 8, 16), 1u);
  EXPECT_EQ(p.dst.block(64)[0], p.src.block(320)[0]);
  EXPECT_EQ(p.dst.block(79)[0], p.src.block(335)[0]);
  EXPECT_EQ(p.dst.block(80)[0], static_cast<uint8_t>(0x90 + 80));
  const uint8_t* b0 = p.dst.block(0);
  EXPECT_EQ(std::vector<uint8_t>(b0, b0 + 16),
            (std::vector<uint8_t>{7, 0, 4, 0, 0, 0, 5, 0, 0, 0, 0x10, 0, 0, 0, 0, 0}));
  EXPECT_EQ(std::vector<uint8_t>(b0 + 16, b0 + 496), std::vector<uint8_t>(480, 0));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(b0 + 496), 9), "TKL-ZAM01");
  EXPECT_EQ(b0[510], 0x5C);
  EXPECT_EQ(b0[511], 0xAE);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(p.dst.block(1)), 9), "  SRC TWO");
  EXPECT_EQ(p.rig.At(22, 26, 27), "Copy completed - no errors.");
}

TEST(PartitionCopy, AddedBehindTheLastPartition) {
  PartitionRig p;
  WriteTable(p.dst, {{2, 4, 8, 0, "  DST A"}});
  p.dst.block(0)[496] = 'Z';
  p.Start("2");
  p.rig.Type("0");
  p.rig.Text("y");
  p.rig.Run();
  const uint8_t* b0 = p.dst.block(0);
  EXPECT_EQ(std::vector<uint8_t>(b0 + 16, b0 + 26),
            (std::vector<uint8_t>{7, 0, 8, 0, 0, 0, 9, 0, 0, 0}));
  EXPECT_EQ(b0[0], 2);
  EXPECT_EQ(b0[496], 'Z');
  EXPECT_EQ(p.dst.block(128)[0], p.src.block(320)[0]);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(p.dst.block(2)), 9), "  SRC TWO");
}

TEST(PartitionCopy, AddingIsRefusedAtThirtyEntriesAndMore) {
  for (int entries : {30, 31}) {
    PartitionRig p;
    std::vector<PartitionSpec> parts;
    for (int i = 0; i < entries; ++i) parts.push_back({1, 4u + i, 5u + i, 0, "X"});
    WriteTable(p.dst, parts);
    const std::vector<uint8_t> before = p.dst.image;
    p.Start("2");
    p.rig.Type("0");
    p.rig.Text("y");
    p.rig.Run();
    EXPECT_EQ(p.rig.At(20, 17, 46), "The Maximum Number of Partitions Already Exist") << entries;
    EXPECT_EQ(p.dst.image, before);
  }
}

TEST(PartitionCopy, NotEnoughRoomShowsTheFreeMegabytes) {
  PartitionRig p(8192);
  WriteTable(p.dst, {{2, 4, 508, 0, "BIG"}});  // ends at block 8128
  p.Start("1");
  p.rig.Type("0");
  p.rig.Text("y");
  p.rig.Run();
  EXPECT_EQ(p.rig.At(20, 17, 47), "There is not enough room to add this partition.");
  EXPECT_EQ(p.rig.At(21, 27, 24), "0 MB Free on Destination");
}

TEST(PartitionCopy, RefusedEntries) {
  struct Case {
    const char* source;
    int row;
    const char* text;
  };
  const Case cases[] = {
      {"3", 13, "ERROR - part of spanned partition can't copy."},
      {"4", 13, "ERROR - partition entry not valid can't copy."},
  };
  for (const Case& c : cases) {
    PartitionRig p;
    p.rig.Text("5p");
    p.rig.Type(c.source);
    p.rig.Text("y");
    p.rig.Run();
    EXPECT_EQ(p.rig.At(c.row, 18, static_cast<int>(std::strlen(c.text))), c.text);
  }
}

TEST(PartitionCopy, DestinationOfAnotherSizeOrAContinuation) {
  struct Case {
    PartitionSpec dest;
    int col;
    const char* text;
  };
  const Case cases[] = {
      {{2, 4, 8, 0, "D"}, 17, "ERROR - partitions are not same size can't copy."},
      {{0xFF, 4, 20, 0, "D"}, 18, "ERROR - part of spanned partition can't copy."},
  };
  for (const Case& c : cases) {
    PartitionRig p;
    WriteTable(p.dst, {c.dest});
    const std::vector<uint8_t> before = p.dst.image;
    p.Start("1");
    p.rig.Type("1");
    p.rig.Text("y");
    p.rig.Run();
    EXPECT_EQ(p.rig.At(21, c.col, static_cast<int>(std::strlen(c.text))), c.text);
    EXPECT_EQ(p.dst.image, before);
  }
}

TEST(PartitionCopy, SlotThirtyOneAndOtherBlockSizesAreRefused) {
  {
    PartitionRig p;
    std::vector<PartitionSpec> parts;
    for (int i = 0; i < 31; ++i) parts.push_back({1, 4u + 16u * i, 20u + 16u * i, 0, "X"});
    WriteTable(p.dst, parts);
    const std::vector<uint8_t> before = p.dst.image;
    p.Start("1");
    p.rig.Type("31");
    p.rig.Mark("again");
    p.rig.Run();
    EXPECT_TRUE(p.rig.Seen("   VALUE OUT OF RANGE."));
    EXPECT_EQ(p.rig.Snap("again").At(10, 27, 24), "Select Destination Drive");
    EXPECT_EQ(p.dst.image, before);
  }
  {
    Rig rig;
    rig.driver.AddUnit(0, 64, 1024);
    rig.Text("5p");
    rig.Run();
    EXPECT_EQ(rig.At(7, 14, 48), "Partition Copy Needs Units with 512 Byte Blocks.");
  }
}

TEST(PartitionCopy, DestinationWithOtherBlocksIsRefused) {
  PartitionRig p;
  p.rig.driver.AddUnit(16, 4096, 1024);
  p.rig.Text("5p");
  p.rig.Type("1");
  p.rig.Text("y");
  p.rig.Type("2");
  p.rig.Run();
  EXPECT_EQ(p.rig.At(21, 14, 48), "Partition Copy Needs Units with 512 Byte Blocks.");
}

TEST(PartitionCopy, DosSignatureAsksBeforeGoingOn) {
  PartitionRig p;
  p.dst.block(0)[510] = 0x55;
  p.dst.block(0)[511] = 0xAA;
  p.Start("2");
  p.rig.Mark("ask");
  p.rig.Text("n");
  p.rig.Mark("again");
  p.rig.Run();
  EXPECT_EQ(p.rig.Snap("ask").At(14, 7, 68),
            "Destination may contain data from previous format - Overwrite (Y/N) ");
  EXPECT_EQ(p.rig.Snap("again").At(10, 27, 24), "Select Destination Drive");
  EXPECT_EQ(p.rig.Snap("again").At(14, 7, 10), "          ");
}

}  // namespace
}  // namespace zamutil::testing
