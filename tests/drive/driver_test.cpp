/*
 * Checks, register by register, what the drive layer sends to its driver and what it makes of the
 * registers that come back. A test sets `reply` or `fail_next_ax` on a recording driver, calls a
 * drive function, then compares the result and the entries in `driver.calls`. Calls pile up in
 * that list, so a test clears it before counting afresh.
 */
#include "drive/driver.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "drive/scsi.h"
#include "tests/support/test_machine.h"

namespace drive {
namespace {

using zamtest::DriverCall;

// Every address answers, over 8192 blocks of 512 bytes.
class DriverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    driver.AnyUnit().image.resize(8192 * 512);
    rig.Use(driver);
  }
  zamtest::TestMachine rig;
  zamtest::RecordingDriver driver;
  // Declared after `rig` because members are initialised in order and this one calls into it; the
  // machine is already on when SetUp attaches the driver.
  pc::Pc* machine = &rig.PowerOn();
};

TEST(DriverPresenceTest, WithoutDriverDiStaysZero) {
  zamtest::TestMachine rig;
  pc::Pc* machine = &rig.PowerOn();
  // The bare vector answers nothing: DI keeps the 0 put in.
  EXPECT_FALSE(DriverPresent(*machine).present);
  zamtest::RecordingDriver driver;
  driver.present = false;
  rig.Use(driver);
  EXPECT_FALSE(DriverPresent(*machine).present);  // a driver that leaves DI as well
  // The answer is 6A6Ah in DI; AX 3400h splits into AH 34h and a zero AL, and CX gives the adapter
  // count. `present` is still false, so the reply registers alone decide.
  driver.reply = pc::Registers{.ax = 0x3400, .cx = 3, .di = 0x6A6A};
  const DriverPresence p = DriverPresent(*machine);
  EXPECT_TRUE(p.present);
  EXPECT_EQ(p.adapters, 3);
  EXPECT_EQ(p.ah, 0x34);
  EXPECT_TRUE(p.al_was_zero);
  const pc::Registers& in = driver.calls.back().in;
  EXPECT_EQ(in.ah(), 0x01);
  EXPECT_EQ(in.si, 0x6A6A);
  // DI must go in as 0, or a stale 6A6Ah there would pass for an answer when nobody handles the
  // call.
  EXPECT_EQ(in.di, 0);
}

TEST_F(DriverTest, BlockCallsPlaceCountAndBlockAndRefuseBadRanges) {
  // Accepted are counts 1 to 128 whose last block fits in 24 bits: 128 from FFFF80h ends at
  // FFFFFFh, from FFFF81h it would end at 1000000h. FFFFFFFFh plus 1 wraps to 0 in 32 bits, so a
  // check on the plain sum would miss that case.
  struct Case {
    int count;
    uint32_t first;
    bool sent;
  } cases[] = {
      {1, 0, true},           {128, 0, true},        {0, 0, false},          {129, 0, false},
      {-1, 0, false},         {1, 0xFFFFFF, true},   {2, 0xFFFFFF, false},   {128, 0xFFFF80, true},
      {128, 0xFFFF81, false}, {1, 0x1000000, false}, {1, 0xFFFFFFFF, false},
  };
  std::vector<uint8_t> buffer(128 * 512);
  driver.reply = pc::Registers{};  // success, whatever the block
  for (const Case& c : cases) {
    driver.calls.clear();
    const BlockCallResult r = DriverReadBlocks(*machine, 0x4B, buffer.data(), c.count, c.first);
    EXPECT_EQ(r.sent, c.sent) << c.count << " from " << c.first;
    ASSERT_EQ(driver.calls.size(), c.sent ? 1u : 0u) << c.count << " from " << c.first;
    if (!c.sent) {
      EXPECT_EQ(r.error, kRefusedCode);
      continue;
    }
    EXPECT_EQ(r.error, 0);
    const pc::Registers& in = driver.calls[0].in;
    EXPECT_EQ(in.ax, 0x024B);
    EXPECT_EQ(in.si, 0x6A6A);
    EXPECT_EQ(in.cl(), c.count);
    // The 24-bit block number is split: for FFFF80h, CH takes FFh and DX takes FF80h.
    EXPECT_EQ(in.ch(), c.first >> 16);
    EXPECT_EQ(in.dx, c.first & 0xFFFF);
    EXPECT_EQ(in.es_bx, buffer.data());
  }
  static_cast<void>(DriverWriteBlocks(*machine, 0x08, buffer.data(), 2, 0x123456));
  EXPECT_EQ(driver.calls.back().in.ax, 0x0308);
  EXPECT_EQ(driver.calls.back().in.cx, 0x1202);
  EXPECT_EQ(driver.calls.back().in.dx, 0x3456);
}

TEST_F(DriverTest, FailuresReportAlAndCl) {
  std::vector<uint8_t> buffer(512 * 4);
  driver.reply = pc::Registers{.ax = 0x0201, .cx = 0x0003, .carry = true};
  const BlockCallResult r = DriverWriteBlocks(*machine, 0, buffer.data(), 4, 10);
  EXPECT_EQ(r.error, 0x01);
  EXPECT_EQ(r.count, 3);
  // A carry with AL 0 is still a failure.
  driver.reply->ax = 0x0100;
  // The carry set in the reply above still stands, so both calls see a failure with AL 0 and must
  // return 0Ch instead of a 0 that reads as success.
  EXPECT_EQ(DriverReadBlocks(*machine, 0, buffer.data(), 1, 0).error, 0x0C);
  EXPECT_EQ(DriverControl(*machine, 0, 9), 0x0C);
}

TEST_F(DriverTest, UnitInfoAndControlCallsUseTheirRegisters) {
  driver.reply = pc::Registers{.ax = 512, .bx = 0x0080, .cx = 0x0102, .dx = 0x3456};
  const UnitInfoResult info = DriverUnitInfo(*machine, 0x50, 2);
  EXPECT_EQ(info.error, 0);
  EXPECT_EQ(info.block_size, 512);
  EXPECT_EQ(info.device_type, 0x80);
  EXPECT_EQ(info.last_block, 0x013456u);  // CH x 65536 + DX; CL is no part of it
  EXPECT_EQ(driver.calls.back().in.ax, 0x0550);
  EXPECT_EQ(driver.calls.back().in.bx, 2);

  // Without this the unit-info registers above would also answer the control calls.
  driver.reply.reset();
  driver.calls.clear();
  // Only the registers sent are checked here.
  static_cast<void>(DriverControl(*machine, 0x41, 12));
  static_cast<void>(DriverFormat(*machine, 0x42, 7));
  static_cast<void>(DriverLockMedium(*machine, 0x43, true));
  static_cast<void>(DriverLockMedium(*machine, 0x43, false));
  DriverSelectAdapter(*machine, 3);
  // One row for each call above, in the same order. AX is the function and then the unit or
  // adapter; the lock flag travels in CL as 1 or 0.
  struct Expect {
    uint16_t ax;
    uint8_t bl;
    uint8_t cl;
  } expected[] = {{0x0641, 12, 0}, {0x0742, 0, 7}, {0x0D43, 0, 1}, {0x0D43, 0, 0}, {0xFE03, 0, 1}};
  ASSERT_EQ(driver.calls.size(), std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i) {
    EXPECT_EQ(driver.calls[i].in.ax, expected[i].ax) << i;
    EXPECT_EQ(driver.calls[i].in.bl(), expected[i].bl) << i;
    EXPECT_EQ(driver.calls[i].in.cl(), expected[i].cl) << i;
    EXPECT_EQ(driver.calls[i].in.si, 0x6A6A) << i;
  }
}

TEST_F(DriverTest, PassThroughSelectsTheUnitsChannelAndChannelZeroAfter) {
  const UnitAddress unit = MakeUnitAddress(2, 5, 1);  // A9h
  const std::array<uint8_t, 10> read10 = {0x28, 0x20, 0, 0, 0x12, 0x34, 0, 0, 1, 0};
  std::vector<uint8_t> buffer(512);
  EXPECT_EQ(ScsiCommandIn(*machine, unit, read10, buffer, 512), 0);
  // The command sits between two channel selections, since its AL carries only target and LUN: 5 x
  // 8 + 1 = 29h.
  ASSERT_EQ(driver.calls.size(), 3u);
  EXPECT_EQ(driver.calls[0].in.ax, 0xFE02);
  EXPECT_EQ(driver.calls[0].in.cl(), 1);
  const DriverCall& pass = driver.calls[1];
  EXPECT_EQ(pass.channel, 2);
  EXPECT_EQ(pass.in.ax, 0xFF29);  // target 5, LUN 1, data in
  EXPECT_EQ(pass.in.dl(), 10);
  EXPECT_EQ(pass.in.cx, 512);
  EXPECT_EQ(pass.cdb, std::vector<uint8_t>(read10.begin(), read10.end()));
  EXPECT_EQ(pass.in.es_bx, buffer.data());
  EXPECT_EQ(driver.calls[2].in.ax, 0xFE00);
  EXPECT_EQ(driver.channel, 0);

  // Data out: AL gains 80h; a failure returns the whole AX and still ends on channel 0.
  driver.calls.clear();
  // The failure has to hit the pass-through, not the selection before it: the result is this AX,
  // and the closing selection still follows.
  driver.fail_next_ax = 0x1702;
  const std::array<uint8_t, 6> reassign = {0x07, 0, 0, 0, 0, 0};
  const std::vector<uint8_t> list = {0, 0, 0, 4, 0, 0, 1, 0};
  EXPECT_EQ(ScsiCommandOut(*machine, MakeUnitAddress(1, 3, 0), reassign, list, 8), 0x1702);
  ASSERT_EQ(driver.calls.size(), 3u);
  EXPECT_EQ(driver.calls[1].channel, 1);
  EXPECT_EQ(driver.calls[1].in.al(), 0x98);
  EXPECT_EQ(driver.calls[1].data_out, list);
  EXPECT_EQ(driver.channel, 0);

  driver.fail_next_ax = 0x0000;  // carry with AX 0
  EXPECT_NE(ScsiCommandIn(*machine, unit, read10, buffer, 0), 0);
}

// Each refusal has a single cause: 36 bytes do not fit in 35, 7 is no accepted CDB size, and
// 10000h does not fit in the 16-bit CX although `big` holds that many. FFFFh is the largest length
// that goes out.
TEST_F(DriverTest, PassThroughRefusesWhatWouldOverrunOrTruncate) {
  const std::array<uint8_t, 6> cdb6 = {0x12, 0, 0, 0, 0x24, 0};
  const std::array<uint8_t, 7> cdb7 = {};
  std::vector<uint8_t> small(35);
  std::vector<uint8_t> big(0x10000);
  EXPECT_EQ(ScsiCommandIn(*machine, 0, cdb6, small, 36), kCommandRefused);
  EXPECT_EQ(ScsiCommandIn(*machine, 0, cdb7, small, 0), kCommandRefused);
  EXPECT_EQ(ScsiCommandOut(*machine, 0, cdb6, big, 0x10000), kCommandRefused);
  EXPECT_TRUE(driver.calls.empty());
  EXPECT_EQ(ScsiCommandOut(*machine, 0, cdb6, big, 0xFFFF), 0);
}

TEST_F(DriverTest, RequestSenseReadsKeyFromByte2AndCodesFromBytes12And13) {
  const UnitAddress unit = MakeUnitAddress(1, 2, 3);
  // A reference into the driver, so the edits to `sense` further down change what the next REQUEST
  // SENSE returns.
  std::vector<uint8_t>& sense = driver.AnyUnit().sense;
  sense = {0xF0, 0, 0xE3, 0, 0, 0x12, 0x34, 0x0A, 0, 0, 0, 0, 0x11, 0x04, 0, 0, 0, 0};
  std::string key_text = "old", code_text = "old";
  EXPECT_EQ(RequestSenseTexts(*machine, unit, key_text, code_text), 0);
  EXPECT_EQ(key_text, "Medium Error");  // E3h: FILEMARK, EOM, ILI and key 3
  EXPECT_EQ(code_text, "Unrecovered Read Error of Data Blocks");
  const DriverCall pass = driver.CallsOf(0xFF).back();
  // Byte 1 carries LUN 3 as 3 x 32 = 60h; 12h is the 18-byte length also found in CX.
  EXPECT_EQ(pass.cdb, (std::vector<uint8_t>{0x03, 0x60, 0, 0, 0x12, 0}));
  EXPECT_EQ(pass.in.cx, 18);
  EXPECT_EQ(pass.channel, 1);

  // `code` is byte 13 (04h), not byte 12 (11h).
  const SenseCodes codes = RequestSenseCodes(*machine, unit);
  EXPECT_EQ(codes.key, 3);
  EXPECT_EQ(codes.code, 0x04);

  // Key 0: the code text stays empty; a code without text gives the empty text.
  sense[2] = 0x80;
  EXPECT_EQ(RequestSenseTexts(*machine, unit, key_text, code_text), 0);
  EXPECT_EQ(key_text, "No Sense");
  EXPECT_EQ(code_text, "");
  sense[2] = 0x05;
  sense[12] = 0x23;
  EXPECT_EQ(RequestSenseTexts(*machine, unit, key_text, code_text), 0);
  EXPECT_EQ(key_text, "Illegal Request");
  EXPECT_EQ(code_text, "");

  // A failed REQUEST SENSE: empty texts, zero codes, the command result returned.
  driver.fail_next_ax = 0x00FF;
  EXPECT_EQ(RequestSenseTexts(*machine, unit, key_text, code_text), 0x00FF);
  EXPECT_EQ(key_text, "");
  EXPECT_EQ(code_text, "");
  driver.fail_next_ax = 0x0002;
  const SenseCodes none = RequestSenseCodes(*machine, unit);
  EXPECT_EQ(none.key, 0);
  EXPECT_EQ(none.code, 0);
}

}  // namespace
}  // namespace drive
