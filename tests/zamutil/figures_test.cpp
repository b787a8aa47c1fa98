// The pure pieces of the block utility: free space, block file headers, dump rows, driver error
// texts and block commands.

#include "zamutil/figures.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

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

}  // namespace
}  // namespace zamutil
