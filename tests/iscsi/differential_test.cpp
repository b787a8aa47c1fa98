// The same CDBs sent to an emulated disk of the suite and to the target daemon's disk of the
// same size: status, sense key / ASC / ASCQ and the data compared. Where the two answer
// differently on purpose, the case names the difference and the answer of each side.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "tests/iscsi/target_env.h"
#include "tests/support/test_machine.h"

namespace zamiscsi {
namespace {

constexpr uint8_t kOurs = 0x00;    // pass-through address of target 0: the emulated disk
constexpr uint8_t kTheirs = 0x08;  // target 1: the daemon's disk
constexpr uint32_t kBlocks = 64 * 2048;

struct Outcome {
  bool carry = false;
  uint8_t al = 0;
  std::vector<uint8_t> sense;  // key, ASC, ASCQ after 02h
  std::vector<uint8_t> data;
};

// The sense a side answers with; empty: GOOD.
using Expect = std::vector<uint8_t>;

struct Case {
  const char* name;
  std::vector<uint8_t> cdb{};
  uint16_t cx = 0;
  bool data_out = false;
  std::vector<std::pair<size_t, size_t>> compared{};  // [from, to) of the data
  // An intended difference: why, and what each side answers.
  const char* difference = nullptr;
  Expect ours{};
  Expect theirs{};
};

std::vector<uint8_t> Be32(uint32_t v) {
  return {static_cast<uint8_t>(v >> 24), static_cast<uint8_t>(v >> 16),
          static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)};
}

std::vector<uint8_t> Cdb10(uint8_t op, uint32_t lba, uint16_t count, uint8_t byte1 = 0) {
  const auto l = Be32(lba);
  return {op,
          byte1,
          l[0],
          l[1],
          l[2],
          l[3],
          0,
          static_cast<uint8_t>(count >> 8),
          static_cast<uint8_t>(count),
          0};
}

Outcome Send(Calls& calls, uint8_t address, const Case& c) {
  Outcome o;
  std::vector<uint8_t> buffer(c.cx);
  if (c.data_out) {
    for (size_t i = 0; i < buffer.size(); ++i) buffer[i] = static_cast<uint8_t>(i * 13 + 1);
  }
  const auto r = calls.Pass(static_cast<uint8_t>(address | (c.data_out ? 0x80 : 0)), c.cdb,
                            buffer.empty() ? nullptr : buffer.data(), c.cx);
  o.carry = r.carry;
  o.al = r.al();
  if (r.carry && r.al() == 0x02) o.sense = calls.Sense(address);
  o.data = buffer;
  return o;
}

std::string Text(const std::vector<uint8_t>& sense) {
  if (sense.empty()) return "GOOD";
  char buf[16];
  std::snprintf(buf, sizeof(buf), "%02X/%02X/%02X", sense[0], sense[1], sense[2]);
  return buf;
}

std::string Text(const Outcome& o) {
  if (!o.carry) return "GOOD";
  if (o.al != 0x02) return "error " + std::to_string(o.al);
  return Text(o.sense);
}

TEST(Differential, EmulatedDiskAndTargetDiskAnswerTheSameCdbsAlike) {
  const auto target = LoadTarget();
  ASSERT_TRUE(target) << "no target daemon: the iscsi_target fixture did not run";
  zamtest::TestMachine m(
      "[unit 0.0]\ntype = disk\nimage = ours.img\nblocks = " + std::to_string(kBlocks) +
      "\n[unit 0.1]\ntype = iscsi\nurl = " + target->Url(target->disk) + "\n");
  m.CreateImage("ours.img", uint64_t{kBlocks} * 512);
  Calls calls(m.Boot());

  const uint32_t last = kBlocks - 1;
  const Case cases[] = {
      {"INQUIRY: device type and removable bit", {0x12, 0, 0, 0, 36, 0}, 36, false, {{0, 2}}},
      {"INQUIRY of a page without EVPD", {0x12, 0, 0x80, 0, 36, 0}, 36, false, {}},
      {"READ CAPACITY(10)", Cdb10(0x25, 0, 0), 8, false, {{0, 8}}},
      {"TEST UNIT READY", {0x00, 0, 0, 0, 0, 0}, 0, false, {}},
      {"WRITE(10) in range", Cdb10(0x2A, 5, 2), 1024, true, {}},
      {"READ(10) of what was written", Cdb10(0x28, 5, 2), 1024, false, {{0, 1024}}},
      {"READ(6) of the same block", {0x08, 0, 0, 6, 1, 0}, 512, false, {{0, 512}}},
      {"WRITE(10) of the last block", Cdb10(0x2A, last, 1), 512, true, {}},
      {"READ(10) of the last block", Cdb10(0x28, last, 1), 512, false, {{0, 512}}},
      {"READ(10) of no blocks", Cdb10(0x28, 7, 0), 0, false, {}},
      {"READ(10) past the end", Cdb10(0x28, kBlocks, 1), 512, false, {}},
      {"READ(10) across the end", Cdb10(0x28, last, 2), 1024, false, {}},
      {"READ(10) at the highest LBA", Cdb10(0x28, 0xFFFFFFFF, 1), 512, false, {}},
      {"WRITE(10) past the end", Cdb10(0x2A, kBlocks, 1), 512, true, {}},
      {"VERIFY(10) in range", Cdb10(0x2F, 0, 16), 0, false, {}},
      {"VERIFY(10) past the end",
       Cdb10(0x2F, kBlocks, 1),
       0,
       false,
       {},
       "the daemon does not check the range of VERIFY; a drive must",
       {0x05, 0x21, 0x00},
       {}},
      // Both keep page 02h. Their block descriptors agree on the block length; the number
      // of blocks differs on purpose (checked below), the page lengths too (0Ah against the
      // 0Eh of today's drives), and ours sets PS in the page code (the page can be saved).
      {"MODE SENSE(6) page 02h: descriptor length and block length",
       {0x1A, 0, 0x02, 0, 255, 0},
       255,
       false,
       {{3, 4}, {9, 12}}},
      {"MODE SENSE(6) page 01h",
       {0x1A, 0, 0x01, 0, 255, 0},
       255,
       false,
       {},
       "the daemon has no error recovery page; the suite's drives have one",
       {},
       {0x05, 0x24, 0x00}},
      {"MODE SENSE(6) page 08h",
       {0x1A, 0, 0x08, 0, 255, 0},
       255,
       false,
       {},
       "the suite's drives have no caching page",
       {0x05, 0x24, 0x00},
       {}},
      {"MODE SENSE(6) page 03h",
       {0x1A, 0, 0x03, 0, 255, 0},
       255,
       false,
       {},
       "the daemon keeps no format page; the suite's drives have one",
       {},
       {0x05, 0x24, 0x00}},
      {"unknown opcode", {0xC5, 0, 0, 0, 0, 0}, 0, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome ours = Send(calls, kOurs, c);
    const Outcome theirs = Send(calls, kTheirs, c);
    if (c.difference) {
      EXPECT_EQ(Text(ours), Text(c.ours)) << c.difference;
      EXPECT_EQ(Text(theirs), Text(c.theirs)) << c.difference;
      continue;
    }
    EXPECT_EQ(Text(ours), Text(theirs));
    for (const auto& [from, to] : c.compared) {
      for (size_t i = from; i < to && i < ours.data.size(); ++i) {
        if (ours.data[i] != theirs.data[i]) {
          ADD_FAILURE() << "byte " << i << ": ours " << int{ours.data[i]} << ", theirs "
                        << int{theirs.data[i]};
          break;
        }
      }
    }
  }

  // The intended difference in the block descriptor: the daemon gives 0 blocks (the driver
  // then asks READ CAPACITY), ours the unit's count.
  uint8_t mode[12] = {};
  ASSERT_FALSE(calls.Pass(kTheirs, {0x1A, 0, 0x02, 0, 12, 0}, mode, 12).carry);
  EXPECT_EQ(mode[5] << 16 | mode[6] << 8 | mode[7], 0);
  ASSERT_FALSE(calls.Pass(kOurs, {0x1A, 0, 0x02, 0, 12, 0}, mode, 12).carry);
  EXPECT_EQ(uint32_t(mode[5] << 16 | mode[6] << 8 | mode[7]), kBlocks);
}

}  // namespace
}  // namespace zamiscsi
