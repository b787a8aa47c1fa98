/*
 * Builds block 0 images in memory and checks how partition tables are read from them, how a block
 * number maps to a partition, and how entries are appended or replaced. A Block0 image is read
 * into a PartitionTable under one of two end rules; the write tests then change the raw bytes and
 * read them back. AppendEntry takes the table read from the same buffer, so the read has to come
 * first and be repeated after a change. Refused writes are compared with a copy taken before the
 * call. The last test repeats this on random buffers.
 */
#include "drive/partition.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace drive {
namespace {

// A block 0 image with the table signature and entries placed slot by slot.
struct Block0 {
  // Starts all zero, so the first slot that a test does not place ends the walk under either rule.
  std::vector<uint8_t> bytes = std::vector<uint8_t>(512, 0);

  // Sets only the signature at offsets 510 and 511. The mark area from offset 496 stays zero, so a
  // test that needs a mark writes it itself.
  Block0() {
    bytes[510] = 0x5C;
    bytes[511] = 0xAE;
  }
  // Slots count from 1 and take 16 bytes each: slot 1 is at offset 0, slot 31 at 480, ending right
  // below the mark area at 496. The slot number is not checked here. Returning the block lets
  // calls be chained.
  Block0& Slot(int n, uint8_t kind, uint8_t byte1, uint32_t start, uint32_t end,
               uint8_t flags = 0) {
    PartitionEntry e;
    e.kind = kind;
    e.byte1 = byte1;
    e.start = start;
    e.end = end;
    e.flags = flags;
    EncodeEntry(e, &bytes[(n - 1) * 16]);
    return *this;
  }
  // Fills slots first..last with consecutive 4-group partitions.
  Block0& Fill(int first, int last) {
    // The end is exclusive, so slot 1 gets groups 4-7 and slot 31 groups 124-127, without gaps
    // between neighbours.
    for (int n = first; n <= last; ++n) Slot(n, 1, 0, 4 * n, 4 * n + 4);
    return *this;
  }
  // Decodes the bytes anew on every call, so a test can patch them and read again.
  PartitionTable Read(TableEnd rule) const {
    return ReadPartitionTable(bytes.data(), bytes.size(), rule);
  }
};

// The 16 bytes are kind, byte1, start in bytes 2-5, end in bytes 6-9, flags in byte 10 and five
// tail bytes. Encoding the decoded entry must give back the same 16 bytes, including those without
// a meaning here.
TEST(PartitionEntryTest, DecodesLittleEndianAndKeepsUnnamedBytes) {
  const uint8_t slot[16] = {0x03, 0x7A, 0x04, 0x00, 0x00, 0x00, 0x08, 0x00,
                            0x00, 0x00, 0xE3, 0x11, 0x22, 0x33, 0x44, 0x55};
  const PartitionEntry e = DecodeEntry(slot);
  EXPECT_EQ(e.kind, 3);
  EXPECT_EQ(e.byte1, 0x7A);
  EXPECT_EQ(e.start, 4u);
  EXPECT_EQ(e.end, 8u);
  EXPECT_TRUE(e.boot());
  EXPECT_TRUE(e.spans_to_next());
  EXPECT_TRUE(e.active());  // bit 4 clear
  // A group is 16 blocks of 512 bytes: start 4 gives block 64, and the exclusive end 8 gives block
  // 128.
  EXPECT_EQ(e.first_block(), 64u);
  EXPECT_EQ(e.end_block(), 128u);
  EXPECT_EQ(e.size_blocks(), 64u);
  uint8_t again[16] = {};
  EncodeEntry(e, again);
  EXPECT_EQ(std::memcmp(slot, again, 16), 0);

  PartitionEntry big;
  big.start = 0x10000000;
  big.end = 0xFFFFFFFF;
  EXPECT_EQ(big.end_block(), 0xFFFFFFFFull * 16);  // no 32-bit wrap
  // With start equal to end the size is zero blocks.
  big.end = big.start;
  EXPECT_EQ(big.size_blocks(), 0u);
}

TEST(PartitionTableTest, SignatureDecidesWhetherATableExists) {
  Block0 b;
  b.Fill(1, 2);
  EXPECT_EQ(b.Read(TableEnd::kKindByteZero).count(), 2);

  b.bytes[511] = 0xAA;  // 5Ch AAh: neither signature
  EXPECT_EQ(b.Read(TableEnd::kKindByteZero).signature, TableSignature::kNone);
  EXPECT_EQ(b.Read(TableEnd::kKindByteZero).count(), 0);

  b.bytes[510] = 0x55;  // a DOS partition sector
  const PartitionTable dos = b.Read(TableEnd::kBytes0And1BothZero);
  EXPECT_EQ(dos.signature, TableSignature::kDosPartitionSector);
  EXPECT_FALSE(dos.has_partitions());

  // A buffer shorter than a block has no signature and is not read.
  EXPECT_EQ(
      ReadPartitionTable(Block0().Fill(1, 1).bytes.data(), 511, TableEnd::kKindByteZero).signature,
      TableSignature::kNone);
}

TEST(PartitionTableTest, SignatureWithEmptySlotOneHasNoPartitions) {
  const PartitionTable t = Block0().Read(TableEnd::kKindByteZero);
  EXPECT_EQ(t.signature, TableSignature::kZam);
  EXPECT_EQ(t.count(), 0);
  EXPECT_FALSE(t.has_partitions());
}

// Slot 2 has kind 0 but byte1 set. The kind rule stops there with one entry; the two-byte rule
// takes it and stops at slot 3, where both bytes are zero. Slot 4 is well formed but lies behind
// both ends, so it is not counted.
TEST(PartitionTableTest, KindZeroWithByteOneSetEndsOnlyTheUtilityWalk) {
  Block0 b;
  b.Fill(1, 1).Slot(2, 0, 0x01, 8, 12).Slot(3, 0, 0, 0, 0).Slot(4, 1, 0, 12, 16);
  EXPECT_EQ(b.Read(TableEnd::kKindByteZero).count(), 1);
  const PartitionTable formatter = b.Read(TableEnd::kBytes0And1BothZero);
  ASSERT_EQ(formatter.count(), 2);
  EXPECT_EQ(formatter.entries[1].start, 8u);
}

TEST(PartitionTableTest, WalkStopsAfterSlot31) {
  Block0 b;
  b.Fill(1, 31);
  // The maker mark area would read as a 32nd entry if the walk went on.
  std::memcpy(&b.bytes[496], "TKL-ZAM01", 9);
  for (TableEnd rule : {TableEnd::kKindByteZero, TableEnd::kBytes0And1BothZero}) {
    const PartitionTable t = b.Read(rule);
    ASSERT_EQ(t.count(), 31);
    EXPECT_EQ(t.entries[30].start, 124u);
  }
  // 30 entries: the zero slot 31 ends the walk.
  std::memset(&b.bytes[480], 0, 16);
  EXPECT_EQ(b.Read(TableEnd::kKindByteZero).count(), 30);
}

// The last argument is the unit's block size, separate from the 512 bytes in the buffer. The same
// valid table counts three partitions at 512 and none at the other sizes.
TEST(PartitionTableTest, FormatterReaderTreatsOtherBlockSizesAsUnpartitioned) {
  Block0 b;
  b.Fill(1, 3);
  EXPECT_EQ(ReadFormatterPartitionTable(b.bytes.data(), 512, 512).count(), 3);
  for (uint32_t size : {0u, 256u, 1024u, 2048u}) {
    EXPECT_FALSE(ReadFormatterPartitionTable(b.bytes.data(), 512, size).has_partitions()) << size;
  }
}

// Groups are 8192 bytes, so a block number is divided by 16 at 512 bytes per block and by 8 at
// 1024. Slot 3 covers only group 10, blocks 160-175: block 160 gives 3, while block 176 is group
// 11 and falls back to 2. Block size 0 has no factor and 16384 is larger than a group, so both
// give 0.
TEST(PartitionTableTest, PartitionOfBlockUsesGroupFactorAndLastMatch) {
  Block0 b;
  // Slot 3 overlaps slot 2 (a table from outside): the last match counts.
  b.Slot(1, 1, 0, 4, 8).Slot(2, 1, 0, 8, 12).Slot(3, 1, 0, 10, 11);
  const PartitionTable t = b.Read(TableEnd::kKindByteZero);
  struct Case {
    uint64_t block;
    uint32_t block_size;
    int partition;
  } cases[] = {
      {63, 512, 0},  {64, 512, 1},  {127, 512, 1}, {128, 512, 2}, {160, 512, 3}, {176, 512, 2},
      {192, 512, 0}, {32, 1024, 1}, {63, 1024, 1}, {64, 1024, 2}, {64, 0, 0},    {64, 16384, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PartitionOfBlockIn(t, c.block, c.block_size), c.partition)
        << "block " << c.block << " size " << c.block_size;
  }
}

// Characters count from 1, so the name begins at offset 15. The 30 bytes of text are followed by a
// zero that ends the line.
TEST(PartitionDescriptionTest, LineStopsAtZeroAndNameIsCharacters16To23) {
  std::vector<uint8_t> block(512, 0);
  std::memcpy(block.data(), " DOS           WORKDISK  40 MB", 30);
  const PartitionDescription d = ReadDescription(block.data(), block.size());
  EXPECT_EQ(d.Line(), " DOS           WORKDISK  40 MB");
  EXPECT_EQ(d.Name(), "WORKDISK");
  // Without a zero byte the line is cut at 32 characters, or at the end of a shorter buffer.
  std::memset(block.data(), 'x', 40);
  EXPECT_EQ(ReadDescription(block.data(), block.size()).Line(), std::string(32, 'x'));
  EXPECT_EQ(ReadDescription(block.data(), 4).Line(), "xxxx");
}

TEST(PartitionWriteTest, AppendToUnitWithoutEntriesBuildsBlockZeroFromZeros) {
  // The 0xEE filler shows whether old content survives: with no entries in the table the whole
  // block must be rebuilt, not patched.
  std::vector<uint8_t> block(512, 0xEE);
  block[510] = 0x55;
  block[511] = 0xAA;
  const PartitionTable none = ReadPartitionTable(block.data(), 512, TableEnd::kKindByteZero);
  PartitionEntry source;
  source.kind = 3;
  source.byte1 = 9;
  source.start = 20;
  source.end = 36;  // 16 groups
  source.flags = kFlagBoot | 0x40;
  source.tail = {1, 2, 3, 4, 5};
  PartitionEntry placed;
  // Only the length is taken from the source range: 36 - 20 = 16 groups, placed from group 4 to
  // 20. Kind, byte1, flags and tail are copied.
  ASSERT_EQ(AppendEntry(block.data(), 512, none, source, 100000, &placed), TableWrite::kOk);
  EXPECT_EQ(placed.start, 4u);
  EXPECT_EQ(placed.end, 20u);

  std::vector<uint8_t> expected(512, 0);
  PartitionEntry slot1 = source;
  slot1.start = 4;
  slot1.end = 20;
  EncodeEntry(slot1, expected.data());
  std::memcpy(&expected[496], "TKL-ZAM01", 9);
  expected[510] = 0x5C;
  expected[511] = 0xAE;
  EXPECT_EQ(block, expected);
}

// The new entry starts where the last one ends, at group 8, and keeps its length of 2 groups. It
// fills slot 2, so the stale slot 3 has to be cleared; otherwise the second read would count three
// entries.
TEST(PartitionWriteTest, AppendPlacesBehindLastEntryAndClearsTheNextSlot) {
  Block0 b;
  b.Slot(1, 1, 0, 4, 8).Slot(3, 1, 0, 99, 100);  // slot 3: a stale entry behind the end
  std::memcpy(&b.bytes[496], "OTHERMARK", 9);
  const PartitionTable t = b.Read(TableEnd::kKindByteZero);
  PartitionEntry source;
  source.kind = 1;
  source.start = 40;
  source.end = 42;
  PartitionEntry placed;
  ASSERT_EQ(AppendEntry(b.bytes.data(), 512, t, source, 1 << 20, &placed), TableWrite::kOk);
  EXPECT_EQ(placed.start, 8u);  // block 128
  EXPECT_EQ(placed.end, 10u);
  const PartitionTable after = b.Read(TableEnd::kBytes0And1BothZero);
  ASSERT_EQ(after.count(), 2);
  EXPECT_EQ(after.entries[1], placed);
  EXPECT_EQ(std::memcmp(&b.bytes[496], "OTHERMARK", 9), 0);  // an existing mark stays
}

TEST(PartitionWriteTest, AppendRefusals) {
  PartitionEntry ok;
  ok.kind = 1;
  ok.start = 4;
  ok.end = 8;
  PartitionEntry spans = ok;
  spans.flags = kFlagSpansToNext;
  PartitionEntry continuation = ok;
  continuation.kind = 0xFF;
  PartitionEntry empty_range = ok;
  empty_range.end = 4;

  // Each row changes one condition. Appending a length of 4 behind an entry ending at group 8 ends
  // at group 12, block 192, so a unit of 191 blocks is too small. An end of 0xFFFFFFFE plus 4 no
  // longer fits 32 bits and must be refused, not wrapped. In the last row the new range 8-12 would
  // run into the earlier 10-40.
  struct Case {
    const char* what;
    Block0 block;
    PartitionEntry source;
    uint64_t unit_blocks;
    TableWrite result;
  } cases[] = {
      {"30 entries", Block0().Fill(1, 30), ok, 1 << 20, TableWrite::kTableFull},
      {"31 entries", Block0().Fill(1, 31), ok, 1 << 20, TableWrite::kTableFull},
      {"spanned source", Block0().Fill(1, 1), spans, 1 << 20, TableWrite::kSpannedSource},
      {"continuation", Block0().Fill(1, 1), continuation, 1 << 20, TableWrite::kSpannedSource},
      {"behind spanned", Block0().Slot(1, 1, 0, 4, 8, kFlagSpansToNext), ok, 1 << 20,
       TableWrite::kBehindSpanned},
      {"start not below end", Block0().Fill(1, 1), empty_range, 1 << 20, TableWrite::kInvalidRange},
      {"past the unit", Block0().Fill(1, 1), ok, 12 * 16 - 1, TableWrite::kBeyondUnit},
      {"group overflow", Block0().Slot(1, 1, 0, 4, 0xFFFFFFFE), ok, UINT64_MAX,
       TableWrite::kBeyondUnit},
      // Tables from outside: the data would go over other blocks than free ones.
      {"last entry reversed", Block0().Slot(1, 1, 0, 8, 4), ok, 1 << 20, TableWrite::kInvalidRange},
      {"last entry inside the description blocks", Block0().Slot(1, 1, 0, 1, 2), ok, 1 << 20,
       TableWrite::kOverlaps},
      {"last entry before an earlier one", Block0().Slot(1, 1, 0, 10, 40).Slot(2, 1, 0, 4, 8), ok,
       1 << 20, TableWrite::kOverlaps},
  };
  for (Case& c : cases) {
    const std::vector<uint8_t> before = c.block.bytes;
    const PartitionTable t = c.block.Read(TableEnd::kKindByteZero);
    // The output pointer for the placed entry may be null.
    EXPECT_EQ(AppendEntry(c.block.bytes.data(), 512, t, c.source, c.unit_blocks, nullptr), c.result)
        << c.what;
    EXPECT_EQ(c.block.bytes, before) << c.what << ": block 0 changed";
  }
  // Exactly filling the unit is allowed.
  Block0 fits;
  fits.Fill(1, 1);
  EXPECT_EQ(
      AppendEntry(fits.bytes.data(), 512, fits.Read(TableEnd::kKindByteZero), ok, 12 * 16, nullptr),
      TableWrite::kOk);
  std::vector<uint8_t> small(511, 0);
  EXPECT_EQ(AppendEntry(small.data(), small.size(), PartitionTable{}, ok, 1 << 20, nullptr),
            TableWrite::kBufferTooSmall);
}

// The range stays with the slot: the source is 1000 groups long, yet slot 2 keeps groups 8-12 and
// takes only the other fields.
TEST(PartitionWriteTest, ReplaceKeepsDestinationPositionAndNeverWritesPastSlot30) {
  Block0 b;
  b.Fill(1, 31);
  PartitionEntry source;
  source.kind = 3;
  source.byte1 = 5;
  source.start = 1000;
  source.end = 2000;
  source.flags = kFlagInactive;
  source.tail = {9, 8, 7, 6, 5};
  ASSERT_EQ(ReplaceEntry(b.bytes.data(), 512, 2, source), TableWrite::kOk);
  PartitionEntry expected = source;
  expected.start = 8;
  expected.end = 12;
  EXPECT_EQ(b.Read(TableEnd::kKindByteZero).entries[1], expected);

  const std::vector<uint8_t> before = b.bytes;
  // Slot 31 is refused although this table has an entry there.
  for (int slot : {0, 31, 32}) {
    EXPECT_EQ(ReplaceEntry(b.bytes.data(), 512, slot, source), TableWrite::kSlotOutOfRange);
  }
  EXPECT_EQ(ReplaceEntry(b.bytes.data(), 100, 1, source), TableWrite::kBufferTooSmall);
  PartitionEntry spanned = source;
  spanned.flags = kFlagSpansToNext;
  EXPECT_EQ(ReplaceEntry(b.bytes.data(), 512, 1, spanned), TableWrite::kSpannedSource);
  // With the flag cleared, the continuation kind alone must still cause the refusal.
  spanned.flags = 0;
  spanned.kind = kKindContinuation;
  spanned.byte1 = 0;
  EXPECT_EQ(ReplaceEntry(b.bytes.data(), 512, 1, spanned), TableWrite::kSpannedSource);
  EXPECT_EQ(b.bytes, before);
}

// Random blocks of random sizes (the table comes from a device): the reader stays inside the
// buffer and the 31 slots, and a successful append always reads back as one more entry.
TEST(PartitionFuzzTest, RandomBlocksReadAndAppendSafely) {
  // The fixed seed makes a failing round repeatable.
  std::mt19937 random(1234);
  for (int round = 0; round < 3000; ++round) {
    const size_t size = random() % 600;
    std::vector<uint8_t> block(size);
    // About three quarters of the bytes are zero, so walks end at different slots instead of
    // nearly always running to the limit.
    for (uint8_t& b : block) b = static_cast<uint8_t>(random() % 4 == 0 ? random() : 0);
    if (size >= 512 && random() % 2 == 0) {
      block[510] = 0x5C;
      block[511] = 0xAE;
    }
    for (TableEnd rule : {TableEnd::kKindByteZero, TableEnd::kBytes0And1BothZero}) {
      const PartitionTable t = ReadPartitionTable(block.data(), block.size(), rule);
      ASSERT_LE(t.count(), 31);
      ASSERT_LE(t.count() * 16u, block.size());
      PartitionEntry source;
      source.kind = 1;
      source.start = random() % 64;
      // The length is 1 to 64 groups, so the source range itself is never the reason for a
      // refusal.
      source.end = source.start + 1 + random() % 64;
      std::vector<uint8_t> copy = block;
      PartitionEntry placed;
      if (AppendEntry(copy.data(), copy.size(), t, source, 1 << 20, &placed) != TableWrite::kOk) {
        ASSERT_EQ(copy, block);
        continue;
      }
      // The re-read uses the same rule as the first read, since the two rules can count different
      // entries in the same bytes.
      const PartitionTable after = ReadPartitionTable(copy.data(), copy.size(), rule);
      ASSERT_EQ(after.count(), t.count() + 1);
      ASSERT_EQ(after.entries.back(), placed);
      ASSERT_EQ(std::memcmp(copy.data() + 496 + 14, "\x5C\xAE", 2), 0);
    }
  }
}

}  // namespace
}  // namespace drive
