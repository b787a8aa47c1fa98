// Data-out lengths from CDBs and sense in the fixed format, as real units need them.
#include "zambios/real_unit_cdb.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

namespace zambios {
namespace {

// Learns the block length the way the driver code does, from a command and its reply: READ
// CAPACITY(10) returns the last block address, 0000FFFFh, then the block length, 00000200h, both
// big-endian, so the facts hold 512-byte blocks.
TargetFacts DiskOf512() {
  TargetFacts f;
  const uint8_t cdb[10] = {0x25};
  const uint8_t capacity[8] = {0, 0, 0xFF, 0xFF, 0, 0, 2, 0};
  f.Learn(cdb, capacity, sizeof(capacity));
  return f;
}

// Rows for block writes carry no data, so their result can only come from the CDB and the learnt
// 512: three blocks give 1536. FORMAT UNIT with a list and REASSIGN BLOCKS take the length from
// the list's own header instead.
TEST(DataOutLength, FollowsTheCdbOrTheListHeaderNotTheBuffer) {
  struct Case {
    const char* name;
    std::vector<uint8_t> cdb;
    std::vector<uint8_t> data;
    // nullopt means the length cannot be told, which differs from 0, a command that sends nothing.
    std::optional<size_t> expected;
  };
  // Bytes 2 and 3 of the header give 8 bytes of entries, so the whole list is 4 + 8 = 12.
  const std::vector<uint8_t> defects = {0, 0x10, 0, 8, 0, 0, 0, 1, 0, 0, 0, 2};
  const Case cases[] = {
      {"WRITE(10) 3 blocks", {0x2A, 0, 0, 0, 0, 0, 0, 0, 3, 0}, {}, 3 * 512},
      {"WRITE(10) 0 blocks", {0x2A, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {}, 0},
      {"WRITE(6) 0 means 256", {0x0A, 0, 0, 0, 0, 0}, {}, 256 * 512},
      {"WRITE(12)", {0xAA, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0}, {}, 1024},
      {"MODE SELECT(6)", {0x15, 0x10, 0, 0, 12, 0}, {}, 12},
      {"MODE SELECT(10)", {0x55, 0x10, 0, 0, 0, 0, 0, 0x01, 0x02, 0}, {}, 0x102},
      {"VERIFY without BYTCHK", {0x2F, 0, 0, 0, 0, 0, 0, 0, 9, 0}, {}, 0},
      {"VERIFY with BYTCHK", {0x2F, 2, 0, 0, 0, 0, 0, 0, 2, 0}, {}, 1024},
      {"FORMAT UNIT without list", {0x04, 0, 0, 0, 0, 0}, {}, 0},
      {"FORMAT UNIT with list", {0x04, 0x18, 0, 0, 0, 0}, defects, 12},
      {"REASSIGN BLOCKS", {0x07, 0, 0, 0, 0, 0}, {0, 0, 0, 4, 0, 0, 0, 7}, 8},
      {"REASSIGN BLOCKS, no header", {0x07, 0, 0, 0, 0, 0}, {0, 0}, std::nullopt},
      {"unknown vendor command", {0xC1, 0, 0, 0, 0, 0}, {}, std::nullopt},
      {"truncated WRITE(10)", {0x2A, 0, 0, 0, 0, 0}, {}, std::nullopt},
  };
  const TargetFacts facts = DiskOf512();
  for (const Case& c : cases) {
    EXPECT_EQ(DataOutLength(c.cdb, c.data.data(), c.data.size(), facts), c.expected) << c.name;
  }
  // After a format the block length must be asked again.
  TargetFacts formatted = DiskOf512();
  const uint8_t format[6] = {0x04, 0, 0, 0, 0, 0};
  // FORMAT UNIT may change the block size, so learning it must drop the old 512; a stale value
  // would give wrong lengths for later writes.
  formatted.Learn(format, nullptr, 0);
  EXPECT_EQ(formatted.block_length(), 0u);
  // Block writes before the block length is known: the CDB alone cannot tell.
  const uint8_t write10[10] = {0x2A, 0, 0, 0, 0, 0, 0, 0, 1, 0};
  // A 512-byte buffer would fit one block exactly, yet the answer stays nullopt: the buffer size
  // is no evidence of the block length.
  EXPECT_EQ(DataOutLength(write10, nullptr, 512, TargetFacts{}), std::nullopt);
}

TEST(DataOutLength, TapeWritesAreVariableOrFixedBlocks) {
  TargetFacts tape;
  const uint8_t inquiry_cdb[6] = {0x12, 0, 0, 0, 36, 0};
  // Peripheral device type 01h is sequential access, which makes tape() true; 80h is the removable
  // bit.
  const uint8_t inquiry[36] = {0x01, 0x80};
  tape.Learn(inquiry_cdb, inquiry, sizeof(inquiry));
  ASSERT_TRUE(tape.tape());
  // With the fixed bit of byte 1 clear, bytes 2 to 4 count bytes: 001000h is 4096, whatever the
  // 8192-byte buffer holds.
  const uint8_t variable[6] = {0x0A, 0x00, 0x00, 0x10, 0x00, 0};
  EXPECT_EQ(DataOutLength(variable, nullptr, 8192, tape), 4096u);
  const uint8_t fixed[6] = {0x0A, 0x01, 0, 0, 4, 0};
  EXPECT_EQ(DataOutLength(fixed, nullptr, 8192, tape), std::nullopt);  // block length unknown
  const uint8_t select_cdb[6] = {0x15, 0x10, 0, 0, 12, 0};
  // A 4-byte header announces an 8-byte block descriptor, whose last three bytes set the block
  // length to 000200h. Learn() takes this from data sent to the unit, and the same fixed write of
  // 4 blocks then comes to 2048 bytes.
  const uint8_t select[12] = {0, 0, 0, 8, 0, 0, 0, 0, 0, 0, 2, 0};
  tape.Learn(select_cdb, select, sizeof(select));
  EXPECT_EQ(DataOutLength(fixed, nullptr, 8192, tape), 2048u);
}

// In the stream row, flags A0h join key 05h in byte 2 as A5h, and the field pointer lands in bytes
// 15 to 17. Empty or unknown sense becomes key 04h, so a failure never turns into no sense.
TEST(FixedSense, KeepsFixedSenseAndTranslatesDescriptorSense) {
  struct Case {
    const char* name;
    std::vector<uint8_t> raw;
    std::vector<std::pair<size_t, uint8_t>> bytes;  // index, value
  };
  const Case cases[] = {
      {"fixed, longer than 18 bytes",
       {0xF0, 0, 0x03, 0, 0, 0x01, 0x00, 0x20, 0, 0, 0, 0, 0x11, 0x00, 0, 0, 0, 0, 0xEE, 0xEE},
       {{0, 0xF0}, {2, 0x03}, {5, 0x01}, {7, 0x0A}, {12, 0x11}}},
      {"descriptor with stream flags and field pointer",
       {0x72, 0x05, 0x24, 0x00, 0, 0, 0,    12,   0x04, 0x02,
        0,    0xA0, 0x02, 0x06, 0, 0, 0xC0, 0x00, 0x02, 0},
       {{0, 0x70}, {2, 0xA5}, {7, 0x0A}, {12, 0x24}, {15, 0xC0}, {17, 0x02}}},
      {"descriptor whose length overruns the bytes",
       {0x72, 0x06, 0x29, 0x00, 0, 0, 0, 40, 0x00},
       {{0, 0x70}, {2, 0x06}, {12, 0x29}}},
      {"deferred descriptor", {0x73, 0x03, 0x0C, 0x02}, {{0, 0x71}, {2, 0x03}, {13, 0x02}}},
      {"nothing", {}, {{0, 0x70}, {2, 0x04}}},
      {"unknown response code", {0x7F, 1, 2, 3}, {{0, 0x70}, {2, 0x04}}},
  };
  for (const Case& c : cases) {
    const SenseData s = FixedSense(c.raw);
    for (const auto& [index, value] : c.bytes) {
      EXPECT_EQ(s[index], value) << c.name << ", byte " << index;
    }
  }
}

// Sense comes from the target: whatever its bytes and lengths, the translation stays inside
// them (an exact-size heap copy lets the address sanitizer see any overrun).
TEST(FixedSense, RandomBytesNeverReadPastTheirEnd) {
  std::mt19937 random(77);
  for (int round = 0; round < 20000; ++round) {
    std::vector<uint8_t> raw(random() % 48);
    for (uint8_t& b : raw) b = static_cast<uint8_t>(random());
    // About half of the non-empty rounds get a response code from 70h to 73h; purely random first
    // bytes would seldom reach the parsing of either format.
    if (!raw.empty() && random() % 2) raw[0] = static_cast<uint8_t>(0x70 + random() % 4);
    const auto copy = std::make_unique<uint8_t[]>(raw.size());
    std::copy(raw.begin(), raw.end(), copy.get());
    const SenseData s = FixedSense(std::span<const uint8_t>(copy.get(), raw.size()));
    // The mask drops the valid bit, leaving current (70h) or deferred (71h) fixed sense as the
    // only results.
    ASSERT_TRUE((s[0] & 0x7F) == 0x70 || (s[0] & 0x7F) == 0x71);
  }
}

// A transport failure takes the form of a CHECK CONDITION, so callers handle it like sense from a
// target; only the ASCQ tells a lost connection (00h) from a timeout (01h).
TEST(TransportFailed, IsNotReadyWithCommunicationFailure) {
  const ScsiResult lost = TransportFailed(TransportFailure::kConnection);
  EXPECT_EQ(lost.status, kStatusCheckCondition);
  EXPECT_EQ(lost.sense_key(), 0x02);
  EXPECT_EQ(lost.asc(), 0x08);
  EXPECT_EQ(lost.ascq(), 0x00);
  EXPECT_EQ(TransportFailed(TransportFailure::kTimeout).ascq(), 0x01);
}

}  // namespace
}  // namespace zambios
