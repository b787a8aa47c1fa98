// Main-menu item 5: drive copy and partition copy, over a partition and added behind the last.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

#include "tests/zamutil/rig.h"

namespace zamutil::testing {
namespace {

// Driver block calls in the command log: those of one function on one unit ("03h 0.1.0") that moved
// the given number of bytes.
size_t CountCalls(const Rig& rig, const std::string& call, uint32_t bytes) {
  std::istringstream log(rig.Log());
  // The spaces on both sides keep one length from matching inside a longer one, as 512 would in
  // 5120.
  const std::string length = " len " + std::to_string(bytes) + " ";
  size_t n = 0;
  for (std::string line; std::getline(log, line);) {
    // The call must stand at the start of the line, which is what rfind with position 0 tests; the
    // length may stand anywhere. The bool adds 0 or 1.
    n += line.rfind(call, 0) == 0 && line.find(length) != std::string::npos;
  }
  return n;
}

std::vector<uint8_t> Numbered(uint8_t seed, uint32_t first, uint32_t count) {
  std::vector<uint8_t> bytes;
  // Each block is filled with the low byte of seed + block number, so the contents repeat after
  // 256 blocks. Block 1000 with seed 80h gives 128 + 1000 = 1128, which is 68h. The tests compare
  // this with blocks filled by FillNumbered from the same seed.
  for (uint32_t b = first; b < first + count; ++b) bytes.insert(bytes.end(), 512, seed + b);
  return bytes;
}

TEST(DriveCopy, CopiesEveryBlockInStepsOf128) {
  Rig rig;
  UnitImage& src = rig.AddUnit("0.0", 1000);
  UnitImage& dst = rig.AddUnit("0.1", 1200);
  src.FillNumbered(1, 0, 1000);
  dst.FillNumbered(0x80, 0, 1200);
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
  // Target ID 1 on channel 0 is unit 8; the next test shows that the same ID on channel 1 is unit
  // 72.
  EXPECT_EQ(rig.At(11, 21, 37), "Copying ZAM Unit : 0  to ZAM Unit : 8");
  // 1000 blocks make seven steps of 128 and one of 104. The number shown is the first block of the
  // last step, 7 * 128 = 896.
  EXPECT_EQ(rig.At(13, 25, 26), "Current Block Number : 896");
  EXPECT_EQ(CountCalls(rig, "02h 0.0.0", 128 * 512), 7u);
  EXPECT_EQ(CountCalls(rig, "03h 0.1.0", 104 * 512), 1u);
  EXPECT_EQ(dst.Bytes(0, 1000 * 512), src.All());
  // The destination is larger than the source, and its first block behind the copied data keeps
  // its old contents.
  EXPECT_EQ(dst.Block(1000), Numbered(0x80, 1000, 1));
  EXPECT_EQ(rig.At(23, 26, 27), "Press - ESC Key to Continue");
}

TEST(DriveCopy, ToAChannelOneUnitNotItsNamesakeOnChannelZero) {
  Rig rig;
  rig.driver_keys = "adapters = 2\n";
  UnitImage& src = rig.AddUnit("0.0", 300);
  UnitImage& near = rig.AddUnit("0.1", 300);
  UnitImage& far = rig.AddUnit("1.1", 300);
  src.FillNumbered(3, 0, 300);
  rig.Text("5d");
  rig.Mark("channel");
  rig.Type("1");
  rig.Mark("target");
  rig.Type("1");
  rig.Text("y");
  rig.Run();
  EXPECT_EQ(rig.Snap("channel").At(9, 18, 40), "   Input Desired Host Adapter Channel : ");
  // The channel question takes row 9 here, so the target question moves down to row 11.
  EXPECT_EQ(rig.Snap("target").At(11, 23, 27), "   Input Target ID (0-7) : ");
  EXPECT_EQ(rig.At(11, 21, 38), "Copying ZAM Unit : 0  to ZAM Unit : 72");
  EXPECT_EQ(far.All(), src.All());
  // The unit with the same ID on channel 0 was never filled, so a block copied there by mistake
  // would show as bytes other than zero.
  EXPECT_EQ(near.All(), std::vector<uint8_t>(300 * 512, 0));
}

TEST(DriveCopy, RefusalsBeforeAnyWrite) {
  struct Case {
    const char* target;
    const char* text;
  };
  // The target IDs pick units set up in the loop below. Unit 0.1 is one block short of the source,
  // 0.2 has 1024-byte blocks, and nothing is configured at ID 4.
  const Case cases[] = {
      {"1", "Destination Drive to Small"},
      {"2", "Destination Block Size Differs"},
      {"3", "ERROR - Reading destination"},                      // no medium
      {"4", "ERROR - Reading destination"},                      // no unit
      {"5", "SORRY ONLY DIRECT ACCESS DEVICES ARE SUPPORTED."},  // a tape
  };
  for (const Case& c : cases) {
    Rig rig;
    rig.AddUnit("0.0", 1000);
    rig.AddUnit("0.1", 999);
    rig.AddUnit("0.2", 2000, 1024);
    rig.AddSection("0.3", "type = removable\nimage = none.img\nblocks = 4000\n");
    rig.AddUnit("0.5", 0, 512, "type = tape\n");
    rig.Text("5d");
    rig.Type(c.target);
    rig.Run();
    EXPECT_EQ(rig.At(21, 26, static_cast<int>(std::strlen(c.text))), c.text) << c.target;
    // Function 03h is the driver's write. No refusal may come after the first one.
    EXPECT_EQ(rig.LoggedCalls("03h "), 0u);
  }
}

TEST(DriveCopy, SameUnitIsRefusedAndEscGoesBackToTheQuestion) {
  Rig rig;
  rig.AddUnit("0.0", 100);
  rig.Text("5d");
  // ID 0 is the source itself. The refusal leads back to the target prompt, and Esc from there to
  // the question before it.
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
    const char* source_keys;
    const char* destination_keys;
    const char* text;
  };
  // Both bad blocks lie behind steps that succeed: block 300 is in the third step (256 to 383),
  // block 700 in the sixth (640 to 767). The message must therefore also appear when part of the
  // data has been copied.
  const Case cases[] = {
      {"", "bad_write = 300\n", "  ERROR - GENERAL FAILURE"},
      {"bad = 700\n", "", "  ERROR - GENERAL FAILURE"},
      {"", "write_protect = yes\n", "  ERROR - WRITE PROTECT VIOLATION"},
      {"", "", "  ERROR - UNKNOWN ERROR CODE 0A"},  // on the recording driver: no unit answers 0Ah
  };
  for (const Case& c : cases) {
    Rig rig;
    if (*c.source_keys == 0 && *c.destination_keys == 0) {
      rig.UseRecordingDriver();
      rig.driver.AddUnit(0, 1000);
      // Unit 8 is target ID 1. Its write function answers 0Ah, a code without a text of its own,
      // so the screen shows the number.
      rig.driver.AddUnit(8, 1000).errors[zambios::fn::kWrite] = {0x0A};
    } else {
      rig.AddUnit("0.0", 1000, 512, c.source_keys);
      rig.AddUnit("0.1", 1000, 512, c.destination_keys);
    }
    rig.Text("5d");
    rig.Type("1");
    rig.Text("y");
    rig.Run();
    EXPECT_EQ(rig.At(14, 0, static_cast<int>(std::strlen(c.text))), c.text) << rig.Screen();
    EXPECT_EQ(rig.At(23, 26, 27), "Press - ESC Key to Continue");
  }
}

TEST(DriveCopy, LargeBlocksMoveInStepsThatFitTheBuffer) {
  Rig rig;
  UnitImage& src = rig.AddUnit("0.0", 100, 2048);
  UnitImage& dst = rig.AddUnit("0.1", 100, 2048);
  src.FillNumbered(7, 0, 100);
  rig.Text("5d");
  rig.Type("1");
  rig.Text("y");
  rig.Run();
  // 32 blocks of 2048 bytes are 65536 bytes, as much as 128 blocks of 512. The 100 blocks make
  // three such steps and one of 4.
  EXPECT_EQ(CountCalls(rig, "02h 0.0.0", 32 * 2048), 3u) << rig.Log();
  EXPECT_EQ(CountCalls(rig, "02h 0.0.0", 4 * 2048), 1u);
  EXPECT_EQ(src.All(), dst.All());
}

// Source unit 0 with partitions; destination unit 8.
struct PartitionRig {
  // The rig must stay declared before the two references: members are initialized in the order of
  // their declaration, and both initializers call rig.AddUnit.
  Rig rig;
  UnitImage& src;
  UnitImage& dst;
  explicit PartitionRig(uint32_t dest_blocks = 4096, const std::string& src_keys = "",
                        const std::string& dst_keys = "")
      : src(rig.AddUnit("0.0", 4096, 512, src_keys)),
        dst(rig.AddUnit("0.1", dest_blocks, 512, dst_keys)) {
    // The fill covers the whole unit, block 0 included, so it has to come before WriteTable or it
    // would wipe out the table.
    src.FillNumbered(1, 0, 4096);
    dst.FillNumbered(0x90, 0, dest_blocks);
    // Start and end count groups of 16 blocks, and the end is the first group behind the
    // partition. Groups 4 to 20 are blocks 64 to 319, 256 in all; an end of 400 means block 6400
    // on a unit of 4096.
    src.WriteTable({{1, 4, 20, 0x01, "  SRC ONE"},    // 256 blocks, boot
                    {7, 20, 21, 0x10, "  SRC TWO"},   // 16 blocks
                    {1, 21, 22, 0x02, "  SPANS"},     // spans onto the next unit
                    {1, 22, 400, 0, "  PAST END"}});  // ends beyond the unit
    src.Write(11, std::vector<uint8_t>{0xAB});        // bytes without meaning travel with the entry
  }
  // Chooses partition copy, the source partition and target ID 1. The tests go on with the number
  // of the destination partition, or 0 to add one. A destination with a DOS signature asks its own
  // question first.
  void Start(const std::string& partition) {
    rig.Text("5p");
    rig.Type(partition);
    rig.Text("y");
    rig.Type("1");
  }
};

TEST(PartitionCopy, OverAPartitionOfTheSameSize) {
  PartitionRig p;
  p.dst.WriteTable({{2, 4, 8, 0, "  DST A"}, {2, 8, 24, 0x10, "  DST B"}});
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
  // 256 blocks of 512 bytes are 128 KB, which shows as 0 whole megabytes.
  EXPECT_EQ(p.rig.At(21, 26, 25), "Total Megabytes copied: 0");
  EXPECT_EQ(p.rig.At(22, 26, 27), "Copy completed - no errors.");
  // Two full steps, no remainder; data of blocks 64-319 now at 128-383.
  EXPECT_EQ(CountCalls(p.rig, "03h 0.1.0", 128 * 512), 2u);
  EXPECT_EQ(p.dst.Bytes(128 * 512, 256 * 512), p.src.Bytes(64 * 512, 256 * 512));
  // Block 384 is the first one behind the destination partition and keeps its fill.
  EXPECT_EQ(p.dst.Block(384), Numbered(0x90, 384, 1));
  // The description and the entry, with the destination's own start and end.
  EXPECT_EQ(p.dst.Text(2 * 512, 9), "  SRC ONE");
  // Entry 2 takes up bytes 16 to 31 of block 0. The type, the flag at byte 10 and the byte after
  // it come from the source, while start 8 and end 24 stay those of the destination.
  EXPECT_EQ(p.dst.Bytes(16, 16),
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
  EXPECT_EQ(CountCalls(p.rig, "03h 0.1.0", 16 * 512), 1u);
  // Without other partitions the new one starts at group 4, block 64. Source groups 20 to 21 are
  // blocks 320 to 335, so blocks 64 to 79 are written and block 80 is not.
  EXPECT_EQ(p.dst.Bytes(64 * 512, 16 * 512), p.src.Bytes(320 * 512, 16 * 512));
  EXPECT_EQ(p.dst.Block(80), Numbered(0x90, 80, 1));
  const std::vector<uint8_t> b0 = p.dst.Block(0);
  EXPECT_EQ(std::vector<uint8_t>(b0.begin(), b0.begin() + 16),
            (std::vector<uint8_t>{7, 0, 4, 0, 0, 0, 5, 0, 0, 0, 0x10, 0, 0, 0, 0, 0}));
  // Block 0 held 90h bytes before the copy. The other 30 entries, 30 * 16 = 480 bytes, must be
  // cleared, or the leftover fill would be taken for entries.
  EXPECT_EQ(std::vector<uint8_t>(b0.begin() + 16, b0.begin() + 496), std::vector<uint8_t>(480, 0));
  EXPECT_EQ(std::string(b0.begin() + 496, b0.begin() + 505), "TKL-ZAM01");
  EXPECT_EQ(std::vector<uint8_t>(b0.begin() + 505, b0.end()),
            (std::vector<uint8_t>{0, 0, 0, 0, 0, 0x5C, 0xAE}));
  EXPECT_EQ(p.dst.Text(512, 9), "  SRC TWO");
  EXPECT_EQ(p.rig.At(22, 26, 27), "Copy completed - no errors.");
}

TEST(PartitionCopy, AddedBehindTheLastPartition) {
  PartitionRig p;
  p.dst.WriteTable({{2, 4, 8, 0, "  DST A"}});
  // Marks the existing block 0. The letter is still there afterwards, which shows that adding to a
  // table changes it in place and does not build a new one.
  p.dst.Write(496, std::string("Z"));
  p.Start("2");
  p.rig.Type("0");
  p.rig.Text("y");
  p.rig.Run();
  const std::vector<uint8_t> b0 = p.dst.Block(0);
  // The last partition ends at group 8, so the new entry runs from 8 to 9, blocks 128 to 143. Its
  // description goes to block 2, the number of its slot.
  EXPECT_EQ(std::vector<uint8_t>(b0.begin() + 16, b0.begin() + 26),
            (std::vector<uint8_t>{7, 0, 8, 0, 0, 0, 9, 0, 0, 0}));
  EXPECT_EQ(b0[0], 2);
  EXPECT_EQ(b0[496], 'Z');
  EXPECT_EQ(p.dst.Bytes(128 * 512, 16 * 512), p.src.Bytes(320 * 512, 16 * 512));
  EXPECT_EQ(p.dst.Text(2 * 512, 9), "  SRC TWO");
}

TEST(PartitionCopy, AddingIsRefusedAtThirtyEntriesAndMore) {
  for (int entries : {30, 31}) {
    PartitionRig p;
    std::vector<PartitionSpec> parts;
    // Each partition is one group long, so even 31 of them end at group 35, block 560. Room is
    // plentiful, and only the number of entries can be the reason for the refusal.
    for (int i = 0; i < entries; ++i) parts.push_back({1, 4u + i, 5u + i, 0, "X"});
    p.dst.WriteTable(parts);
    const std::vector<uint8_t> before = p.dst.All();
    p.Start("2");
    p.rig.Type("0");
    p.rig.Text("y");
    p.rig.Run();
    EXPECT_EQ(p.rig.At(20, 17, 46), "The Maximum Number of Partitions Already Exist") << entries;
    EXPECT_EQ(p.dst.All(), before);
  }
}

TEST(PartitionCopy, NotEnoughRoomShowsTheFreeMegabytes) {
  PartitionRig p(8192);
  // Only 8192 - 8128 = 64 blocks are left, while the source needs 256. Those 64 blocks are 32 KB,
  // shown as 0 MB.
  p.dst.WriteTable({{2, 4, 508, 0, "BIG"}});  // ends at block 8128
  p.Start("1");
  p.rig.Type("0");
  p.rig.Text("y");
  p.rig.Run();
  EXPECT_EQ(p.rig.At(20, 17, 47), "There is not enough room to add this partition.");
  EXPECT_EQ(p.rig.At(21, 27, 24), "0 MB Free on Destination");
}

// Tables from outside: nothing is copied when the new partition would not lie in free blocks.
TEST(PartitionCopy, AddingBehindATableThatDoesNotLeaveFreeBlocksWritesNothing) {
  struct Case {
    std::vector<PartitionSpec> table;
    const char* source;
  };
  // In the reversed entry the end, 4, lies below the start, 8. Going by the end alone, group 4
  // would look free for the one group of source 2, yet the table is refused.
  const Case cases[] = {
      {{{1, 0, 1, 0, "  LOW"}}, "2"},  // the last entry ends inside the description blocks
      // Out of order: 256 blocks behind group 8 would reach into the first entry.
      {{{1, 10, 40, 0, "  HIGH"}, {1, 4, 8, 0, "  LOW"}}, "1"},
      {{{1, 8, 4, 0, "  REVERSED"}}, "2"},
  };
  for (const Case& c : cases) {
    PartitionRig p;
    p.dst.WriteTable(c.table);
    const std::vector<uint8_t> before = p.dst.All();
    p.Start(c.source);
    p.rig.Type("0");
    p.rig.Text("y");
    p.rig.Run();
    EXPECT_EQ(p.rig.At(20, 17, 46), "ERROR - destination table not valid can't add.")
        << c.table[0].description;
    EXPECT_EQ(p.dst.All(), before) << c.table[0].description;
  }
}

TEST(PartitionCopy, RefusedEntries) {
  struct Case {
    const char* source;
    int row;
    const char* text;
  };
  // Both refusals come on row 13, before a destination is asked for. Entry 3 carries the flag 02h
  // of a spanned partition, and entry 4 ends beyond the unit.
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
  // The first destination has 4 groups against the 16 of the source. The second matches in size,
  // so its type FFh alone must cause the refusal.
  const Case cases[] = {
      {{2, 4, 8, 0, "D"}, 17, "ERROR - partitions are not same size can't copy."},
      {{0xFF, 4, 20, 0, "D"}, 18, "ERROR - part of spanned partition can't copy."},
  };
  for (const Case& c : cases) {
    PartitionRig p;
    p.dst.WriteTable({c.dest});
    const std::vector<uint8_t> before = p.dst.All();
    p.Start("1");
    p.rig.Type("1");
    p.rig.Text("y");
    p.rig.Run();
    EXPECT_EQ(p.rig.At(21, c.col, static_cast<int>(std::strlen(c.text))), c.text);
    EXPECT_EQ(p.dst.All(), before);
  }
}

// Two overlapping partitions of one unit, copied onto each other in both directions: every
// destination block gets the source block as it was before the copy.
TEST(PartitionCopy, OverlappingPartitionsOfOneUnitCopyAsBeforeTheCopy) {
  // Both partitions are 36 groups, or 576 blocks, and lie 16 blocks apart: 64 to 639 and 80 to
  // 655. Copying upward from the first block on would write 80 to 207 in the first step of 128 and
  // then read 192 to 207 already overwritten, so the order of the steps matters.
  for (const char* from : {"1", "2"}) {
    Rig rig;
    UnitImage& unit = rig.AddUnit("0.0", 4096);
    unit.FillNumbered(3, 0, 4096);
    unit.WriteTable({{1, 4, 40, 0, "  LOW"}, {1, 5, 41, 0, "  HIGH"}});
    const bool up = std::strcmp(from, "1") == 0;
    // Taken before Run, because the copy overwrites most of the source partition itself.
    const std::vector<uint8_t> source = unit.Bytes((up ? 64 : 80) * 512, 576 * 512);
    rig.Text("5p");
    rig.Type(from);
    rig.Text("y");
    rig.Type("0");
    rig.Type(up ? "2" : "1");
    rig.Text("yy");
    rig.Run();
    EXPECT_EQ(rig.At(22, 26, 27), "Copy completed - no errors.") << from;
    EXPECT_TRUE(unit.Bytes((up ? 80 : 64) * 512, 576 * 512) == source) << from;
  }
}

// A destination entry from outside that starts on block 0 or the description blocks: copying over
// it would overwrite the table and report success.
TEST(PartitionCopy, DestinationInsideTheTableBlocksIsRefusedBeforeAnyWrite) {
  // Both entries are 4 groups long like the source, so the size check lets them through. They
  // start at blocks 0 and 48, below block 64, where the first partition may begin.
  for (const PartitionSpec& dest :
       {PartitionSpec{1, 0, 4, 0, "D"}, PartitionSpec{1, 3, 7, 0, "D"}}) {
    PartitionRig p;
    p.src.WriteTable({{1, 4, 8, 0, "  SRC 64"}});
    p.dst.WriteTable({dest});
    const std::vector<uint8_t> before = p.dst.All();
    p.Start("1");
    p.rig.Type("1");
    p.rig.Text("y");
    // A second yes is ready in case the overwrite question appears; the refusal must come without
    // using it to start a copy.
    p.rig.Text("y");
    p.rig.Run();
    const char* text = "ERROR - partition overlaps the table can't copy.";
    EXPECT_EQ(p.rig.At(21, 17, static_cast<int>(std::strlen(text))), text) << dest.start;
    EXPECT_EQ(p.dst.All(), before) << dest.start;
    EXPECT_EQ(p.rig.LoggedCalls("03h 0.1.0"), 0u);
    EXPECT_FALSE(p.rig.Seen("Copy completed - no errors."));
  }
}

TEST(PartitionCopy, SlotThirtyOneAndOtherBlockSizesAreRefused) {
  {
    PartitionRig p;
    std::vector<PartitionSpec> parts;
    // Each entry is 16 groups long, the size of source 1, so a difference in size cannot be what
    // refuses slot 31.
    for (int i = 0; i < 31; ++i) parts.push_back({1, 4u + 16u * i, 20u + 16u * i, 0, "X"});
    p.dst.WriteTable(parts);
    const std::vector<uint8_t> before = p.dst.All();
    p.Start("1");
    p.rig.Type("31");
    p.rig.Mark("again");
    p.rig.Run();
    EXPECT_TRUE(p.rig.Seen("   VALUE OUT OF RANGE."));
    EXPECT_EQ(p.rig.Snap("again").At(10, 27, 24), "Select Destination Drive");
    EXPECT_EQ(p.dst.All(), before);
  }
  {
    Rig rig;
    // The source unit itself has the wrong block size here, so the refusal comes before a
    // partition is asked for.
    rig.AddUnit("0.0", 64, 1024);
    rig.Text("5p");
    rig.Run();
    EXPECT_EQ(rig.At(7, 14, 48), "Partition Copy Needs Units with 512 Byte Blocks.");
  }
}

TEST(PartitionCopy, DestinationWithOtherBlocksIsRefused) {
  PartitionRig p;
  p.rig.AddUnit("0.2", 4096, 1024);
  p.rig.Text("5p");
  p.rig.Type("1");
  p.rig.Text("y");
  // Here the source is fine and the destination has 1024-byte blocks, so the refusal waits until
  // the target is chosen.
  p.rig.Type("2");
  p.rig.Run();
  EXPECT_EQ(p.rig.At(21, 14, 48), "Partition Copy Needs Units with 512 Byte Blocks.");
}

TEST(PartitionCopy, UnreadableDescriptionShowsEmpty) {
  Rig rig;
  // Block 2 holds the description of partition 2. Partition 1 is shown first and declined, so its
  // text would still stand on the screen if the failed read did not lead to a blank field.
  UnitImage& src = rig.AddUnit("0.0", 4096, 512, "bad = 2\n");
  src.WriteTable({{1, 4, 20, 0, "  SRC ONE"}, {1, 20, 21, 0, "  SRC TWO"}});
  rig.Text("5p");
  rig.Type("1");
  rig.Text("n");
  rig.Type("2");
  rig.Mark("second");
  rig.Run();
  EXPECT_EQ(rig.Snap("second").At(8, 25, 9), std::string(9, ' '));
}

TEST(PartitionCopy, UnitErrorsLeaveTheDestinationTableAlone) {
  struct Case {
    const char* src_keys;
    const char* dst_keys;
    const char* target;
    int row;
    int col;
    const char* text;
  };
  // The new partition would go to blocks 128 to 383. Bad source block 200 lies in the second step
  // (192 to 319), so 128 blocks are already written when that copy fails; bad destination block
  // 200 lies in the first.
  const Case cases[] = {
      {"", "", "2", 21, 26, "ERROR - Reading destination"},  // no unit
      {"", "", "3", 21, 26, "ERROR - Reading destination"},  // no medium
      {"", "write_protect = yes\n", "1", 22, 0, "  ERROR - WRITE PROTECT VIOLATION"},
      {"bad = 200\n", "", "1", 22, 0, "  ERROR - GENERAL FAILURE"},
      {"", "bad_write = 200\n", "1", 22, 0, "  ERROR - GENERAL FAILURE"},
      {"", "bad = 0\n", "1", 21, 26, "ERROR - Reading destination"},  // its table unreadable
  };
  for (const Case& c : cases) {
    PartitionRig p(4096, c.src_keys, c.dst_keys);
    p.rig.AddSection("0.3", "type = removable\nimage = none.img\nblocks = 4096\n");
    p.dst.WriteTable({{2, 4, 8, 0, "  DST A"}});
    const std::vector<uint8_t> table = p.dst.Block(0);
    p.rig.Text("5p");
    p.rig.Type("1");
    p.rig.Text("y");
    p.rig.Type(c.target);
    p.rig.Type("0");
    p.rig.Text("y");
    p.rig.Run();
    EXPECT_EQ(p.rig.At(c.row, c.col, static_cast<int>(std::strlen(c.text))), c.text)
        << p.rig.Screen();
    // The table may change only after all data has been copied. A failure part way then leaves no
    // entry for an incomplete partition.
    EXPECT_EQ(p.dst.Block(0), table) << c.text;
    if (std::strcmp(c.dst_keys, "bad = 0\n") == 0) {
      // Taking the unreadable table for an empty one would put the new partition at group 4, which
      // is block 64, on top of DST A.
      EXPECT_EQ(p.dst.Block(64), Numbered(0x90, 64, 1));
      EXPECT_EQ(p.rig.LoggedCalls("03h 0.1.0"), 0u);
    }
    EXPECT_FALSE(p.rig.Seen("Copy completed - no errors."));
  }
}

TEST(PartitionCopy, DosSignatureAsksBeforeGoingOn) {
  PartitionRig p;
  // 55h AAh at the end of block 0 is the boot signature of a DOS disk, so the unit may hold data
  // that the partition table does not show.
  p.dst.Write(510, std::vector<uint8_t>{0x55, 0xAA});
  p.Start("2");
  p.rig.Mark("ask");
  p.rig.Text("n");
  p.rig.Mark("again");
  p.rig.Run();
  EXPECT_EQ(p.rig.Snap("ask").At(14, 7, 68),
            "Destination may contain data from previous format - Overwrite (Y/N) ");
  EXPECT_EQ(p.rig.Snap("again").At(10, 27, 24), "Select Destination Drive");
  // Answering no must also clear the question from row 14 before the destination is asked for
  // again.
  EXPECT_EQ(p.rig.Snap("again").At(14, 7, 10), "          ");
}

}  // namespace
}  // namespace zamutil::testing
