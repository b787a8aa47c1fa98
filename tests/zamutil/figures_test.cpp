// The pure pieces of the block utility: free space, block file headers, dump rows, driver
// error texts, block commands and the partition table view.
#include "zamutil/figures.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "zamutil/figures.h"
#include "zamutil/tables.h"

namespace zamutil {
namespace {

TEST(FreeMegabytes, Cases) {
  struct Case {
    uint32_t last_block;
    uint32_t end_group;
    uint16_t block_size;
    uint64_t megabytes;
  };
  const Case cases[] = {
      {2047, 8, 512, 0},               // 1,919 blocks free: below one megabyte
      {0x3FFFFF, 4, 512, 2047},        // 2 GiB unit, table up to block 64
      {0xFFFFFF, 0, 4096, 65535},      // 64 GiB: the product does not wrap at 2^32
      {2047, 128, 512, 0},             // last entry ends exactly at the unit's end
      {2047, 5000, 512, 0},            // ends beyond the unit: 0, never negative
      {0xFFFFFF, 0xFFFFFFFF, 512, 0},  // a group count from outside near 2^32
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FreeMegabytes(c.last_block, c.end_group, c.block_size), c.megabytes)
        << "last block " << c.last_block << ", end group " << c.end_group;
  }
}

TEST(BlockFileHeader, EncodesFirstBlockInItsByteOrder) {
  EXPECT_EQ(EncodeHeader({0, 1}), (std::array<uint8_t, 6>{0x6A, 0x6A, 0x00, 0x00, 0x00, 0x01}));
  EXPECT_EQ(EncodeHeader({70000, 127}),
            (std::array<uint8_t, 6>{0x6A, 0x6A, 0x01, 0x70, 0x11, 0x7F}));
  const std::array<uint8_t, 6> bytes{0x6A, 0x6A, 0x01, 0x70, 0x11, 0x05};
  const auto header = DecodeHeader(bytes);
  ASSERT_TRUE(header);
  EXPECT_EQ(header->first_block, 70000u);
  EXPECT_EQ(header->count, 5);
  EXPECT_FALSE(DecodeHeader(std::array<uint8_t, 6>{0x6A, 0x6B, 0, 0, 0, 1}));
}

TEST(DumpRow, ColumnsOfHexAndCharacters) {
  std::array<uint8_t, 16> row{};
  for (int i = 0; i < 16; ++i) row[i] = static_cast<uint8_t>(0x3A + i);
  row[0] = 0x41;
  row[1] = 0x00;
  row[15] = 0x7F;
  const std::string line = DumpRow(0x01F0, row);
  EXPECT_EQ(line.size(), 75u);
  EXPECT_EQ(line.substr(0, 10), "    01F0: ");
  EXPECT_EQ(line.substr(10, 6), "41 00 ");
  EXPECT_EQ(line.substr(55, 4), "7F  ");
  EXPECT_EQ(line.substr(59), "A.<=>?@ABCDEFGH.");
}

TEST(DriverErrorText, KnownAndUnknownCodes) {
  EXPECT_EQ(DriverErrorText(0x01), "  ERROR - WRITE PROTECT VIOLATION\r\n");
  EXPECT_EQ(DriverErrorText(0x06), "  ERROR - BEGINING OF MEDIUM\r\n");
  EXPECT_EQ(DriverErrorText(0x87), "  ERROR - END OF MEDIUM WITH DATA LEFT IN BUFFER\r\n");
  EXPECT_EQ(DriverErrorText(0xFF), "  ERROR - UNIT NOT DETECTED\r\n");
  EXPECT_EQ(DriverErrorText(0x0A), "  ERROR - UNKNOWN ERROR CODE 0A\r\n");
  EXPECT_EQ(DriverErrorText(0xBE), "  ERROR - UNKNOWN ERROR CODE BE\r\n");
}

TEST(BlockCdb, SixByteFormBelowTwoToThe21AndTenByteFromThere) {
  EXPECT_EQ(BlockCdb(false, 0x1FFFFF, 0), (std::vector<uint8_t>{0x08, 0x1F, 0xFF, 0xFF, 1, 0}));
  EXPECT_EQ(BlockCdb(true, 70000, 0), (std::vector<uint8_t>{0x0A, 0x01, 0x11, 0x70, 1, 0}));
  EXPECT_EQ(BlockCdb(false, 0x200000, 0),
            (std::vector<uint8_t>{0x28, 0, 0x00, 0x20, 0x00, 0x00, 0, 0, 1, 0}));
  EXPECT_EQ(BlockCdb(true, 0xFFFFFF, 0),
            (std::vector<uint8_t>{0x2A, 0, 0x00, 0xFF, 0xFF, 0xFF, 0, 0, 1, 0}));
}

std::vector<uint8_t> Table(int entries) {
  std::vector<uint8_t> block(512, 0);
  for (int i = 0; i < entries; ++i) {
    block[i * 16] = 1;
    block[i * 16 + 2] = static_cast<uint8_t>(4 + i);
    block[i * 16 + 6] = static_cast<uint8_t>(5 + i);
  }
  block[510] = 0x5C;
  block[511] = 0xAE;
  return block;
}

TEST(PartitionTable, CountsUpToKindByteZeroAndAtMost31Slots) {
  EXPECT_EQ(SummarizeTable(Table(0)).count, 0);
  EXPECT_EQ(SummarizeTable(Table(30)).count, 30);
  EXPECT_EQ(SummarizeTable(Table(31)).count, 31);
  // Slot 32 would be the signature area: a full block of non-zero bytes still counts 31.
  std::vector<uint8_t> full(512, 0x11);
  full[510] = 0x5C;
  full[511] = 0xAE;
  EXPECT_EQ(SummarizeTable(full).count, 31);
  // Kind 0 with byte 1 set ends the table.
  std::vector<uint8_t> odd = Table(3);
  odd[16] = 0;
  odd[17] = 7;
  EXPECT_EQ(SummarizeTable(odd).count, 1);

  std::vector<uint8_t> dos(512, 0);
  dos[0] = 1;
  dos[510] = 0x55;
  dos[511] = 0xAA;
  const TableSummary s = SummarizeTable(dos);
  EXPECT_EQ(s.count, 0);
  EXPECT_TRUE(s.dos_signature);
}

TEST(PartitionTable, EntryFieldsAndWrites) {
  std::vector<uint8_t> block = Table(2);
  block[16 + 1] = 0x00;
  block[16 + 10] = 0x13;  // boot, spans, inactive
  block[16 + 6] = 0x34;
  block[16 + 7] = 0x12;
  const TableEntry e = EntryAt(block, 2);
  EXPECT_EQ(e.start(), 5u);
  EXPECT_EQ(e.end(), 0x1234u);
  EXPECT_EQ(e.end_block(), 0x12340u);
  EXPECT_TRUE(e.boot());
  EXPECT_TRUE(e.spans_next());
  EXPECT_TRUE(e.inactive());
  EXPECT_FALSE(e.continuation());

  std::vector<uint8_t> copy = block;
  PutEntry(copy, 3, e, 0x01020304, 0x0A0B0C0D);
  EXPECT_EQ(std::vector<uint8_t>(copy.begin() + 32, copy.begin() + 48),
            (std::vector<uint8_t>{1, 0, 4, 3, 2, 1, 0x0D, 0x0C, 0x0B, 0x0A, 0x13, 0, 0, 0, 0, 0}));
  // No slot past 30 is ever written.
  std::vector<uint8_t> before = copy;
  PutEntry(copy, 31, e, 1, 2);
  EXPECT_EQ(copy, before);

  std::vector<uint8_t> fresh(512, 0xEE);
  NewTable(fresh);
  EXPECT_EQ(std::string(fresh.begin() + 496, fresh.begin() + 505), "TKL-ZAM01");
  EXPECT_EQ(fresh[510], 0x5C);
  EXPECT_EQ(fresh[511], 0xAE);
  EXPECT_EQ(fresh[0], 0);
  EXPECT_EQ(fresh[505], 0);
}

}  // namespace
}  // namespace zamutil
