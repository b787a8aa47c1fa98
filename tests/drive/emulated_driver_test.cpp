// The drive layer against the emulated driver: three disks at target 1, on channels 0, 1 and 2,
// each with its own image; the channel-1 disk checks MODE SELECT lists strictly. The driver's
// command log shows the channel selections and the CDBs as they reached the driver.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <string>
#include <vector>

#include "drive/driver.h"
#include "drive/mode_pages.h"
#include "drive/scsi.h"
#include "tests/support/test_machine.h"
#include "zambios/driver.h"

namespace drive {
namespace {

constexpr uint64_t kBlocks = 4096;
constexpr UnitAddress kChannel0 = MakeUnitAddress(0, 1, 0);
constexpr UnitAddress kStrict = MakeUnitAddress(1, 1, 0);
constexpr UnitAddress kChannel2 = MakeUnitAddress(2, 1, 0);

class EmulatedDriverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    zambios::DriverConfig config;
    config.adapters = 3;
    config.log = rig_.Path("driver.log");
    for (uint8_t channel : {0, 1, 2}) {
      zambios::UnitConfig unit;
      unit.channel = channel;
      unit.target = 1;
      unit.image = rig_.Path("disk" + std::to_string(channel) + ".img");
      unit.blocks = kBlocks;
      unit.vendor = "ZAMTEST ";
      unit.product = "DISK            ";
      unit.revision = "1.0 ";
      unit.strict_mode_select = channel == 1;
      config.units.push_back(unit);
    }
    machine_ = &rig_.PowerOn();
    driver_ = &zambios::HostAdapterDriver::Install(*machine_, config);
  }

  // MODE SENSE of `page` in form `control` into a 36-byte buffer.
  std::vector<uint8_t> Sense(UnitAddress unit, uint8_t control, uint8_t page) {
    std::vector<uint8_t> buffer(36, 0);
    Cdb6 cdb = {0x1A, 0, static_cast<uint8_t>(control << 6 | page), 0, 0x24, 0};
    EXPECT_EQ(ModeSense(*machine_, unit, cdb, buffer, MoKind::kNone), 0) << "page " << int{page};
    return buffer;
  }

  // The log lines written since the last call.
  std::vector<std::string> NewLogLines() {
    std::ifstream log(rig_.Path("driver.log"));
    std::vector<std::string> lines;
    for (std::string line; std::getline(log, line);) lines.push_back(line);
    std::vector<std::string> fresh(lines.begin() + static_cast<std::ptrdiff_t>(log_lines_seen_),
                                   lines.end());
    log_lines_seen_ = lines.size();
    return fresh;
  }

  zamtest::TestMachine rig_;
  size_t log_lines_seen_ = 0;
  pc::Pc* machine_ = nullptr;
  zambios::HostAdapterDriver* driver_ = nullptr;
};

TEST_F(EmulatedDriverTest, BlockCallsAndPassThroughReachTheUnitsOwnChannel) {
  ASSERT_TRUE(DriverPresent(*machine_).present);
  const UnitInfoResult info = DriverUnitInfo(*machine_, kChannel2, 0);
  ASSERT_EQ(info.error, 0);
  EXPECT_EQ(info.block_size, 512);
  EXPECT_EQ(info.last_block, kBlocks - 1);

  std::vector<uint8_t> zeros(512, 0x00), ones(512, 0x11), twos(512, 0x22);
  ASSERT_EQ(DriverWriteBlocks(*machine_, kChannel0, ones.data(), 1, 7).error, 0);
  ASSERT_EQ(DriverWriteBlocks(*machine_, kChannel2, twos.data(), 1, 7).error, 0);
  std::vector<uint8_t> back(512);
  ASSERT_EQ(DriverReadBlocks(*machine_, kChannel0, back.data(), 1, 7).error, 0);
  EXPECT_EQ(back, ones);

  // READ(10) of block 7 to the channel-2 unit gets its own data, and channel 0 is left
  // selected.
  const std::array<uint8_t, 10> read10 = {0x28, 0, 0, 0, 0, 7, 0, 0, 1, 0};
  ASSERT_EQ(ScsiCommandIn(*machine_, kChannel2, read10, back, 512), 0);
  EXPECT_EQ(back, twos);
  EXPECT_EQ(driver_->selected_channel(), 0);
  const std::array<uint8_t, 10> write10 = {0x2A, 0, 0, 0, 0, 7, 0, 0, 1, 0};
  ASSERT_EQ(ScsiCommandOut(*machine_, kChannel2, write10, zeros, 512), 0);
  ASSERT_EQ(DriverReadBlocks(*machine_, kChannel2, back.data(), 1, 7).error, 0);
  EXPECT_EQ(back, zeros);
  ASSERT_EQ(DriverReadBlocks(*machine_, kChannel0, back.data(), 1, 7).error, 0);
  EXPECT_EQ(back, ones);
}

TEST_F(EmulatedDriverTest, FailedCommandLeavesSenseForRequestSense) {
  std::vector<uint8_t> buffer(512);
  const std::array<uint8_t, 10> past_end = {0x28, 0, 0, 0, 0x10, 0x00, 0, 0, 1, 0};  // 4096
  const CommandResult result = ScsiCommandIn(*machine_, kChannel2, past_end, buffer, 512);
  ASSERT_TRUE(SenseWaiting(result)) << result;
  EXPECT_EQ(driver_->selected_channel(), 0);
  std::string key_text, code_text;
  ASSERT_EQ(RequestSenseTexts(*machine_, kChannel2, key_text, code_text), 0);
  EXPECT_EQ(key_text, "Illegal Request");
  EXPECT_EQ(code_text, "Illegal Logical Block Address");

  EXPECT_TRUE(SenseWaiting(ScsiCommandIn(*machine_, kChannel2, past_end, buffer, 512)));
  const SenseCodes codes = RequestSenseCodes(*machine_, kChannel2);
  EXPECT_EQ(codes.key, 5);
  EXPECT_EQ(codes.code, 0);  // the qualifier of 21h/00h
  // The sense was consumed: the next fetch reports no sense.
  EXPECT_EQ(RequestSenseCodes(*machine_, kChannel2).key, 0);
}

TEST_F(EmulatedDriverTest, ModeSelectWritesBackWhatModeSenseRead) {
  std::vector<uint8_t> current = Sense(kChannel2, 0, 0x01);
  ASSERT_EQ(current[3], 8);
  EXPECT_EQ(current[12] & 0x3F, 0x01);
  const std::vector<uint8_t> changeable1 = Sense(kChannel2, 1, 0x01);
  const std::vector<uint8_t> changeable3 = Sense(kChannel2, 1, 0x03);

  current[15] = 3;  // read retry count
  ModeSelectInputs in;
  in.edit_block_size = 512;
  in.changeable_page1 = changeable1;
  in.changeable_format_page = changeable3;
  Cdb6 cdb = {0x15, 0x11, 0, 0, 0x14, 0};
  ASSERT_EQ(ModeSelect(*machine_, kChannel2, cdb, current, in), 0);
  EXPECT_EQ(Sense(kChannel2, 0, 0x01)[15], 3);
  EXPECT_EQ(Sense(kChannel2, 3, 0x01)[15], 3);  // saved too
  EXPECT_EQ(Sense(kChannel0, 0, 0x01)[15], 8);  // the other channel's disk is untouched

  // The header-only form is accepted and changes nothing of the page.
  std::vector<uint8_t> again = Sense(kChannel2, 0, 0x01);
  again[15] = 9;
  cdb = {0x15, 0x11, 0, 0, 0x14, 0x01};
  ASSERT_EQ(ModeSelect(*machine_, kChannel2, cdb, again, in), 0);
  EXPECT_EQ(cdb[4], 12);
  EXPECT_EQ(Sense(kChannel2, 0, 0x01)[15], 3);

  // The format page goes back masked by its changeable copy, with the block size kept.
  std::vector<uint8_t> format = Sense(kChannel2, 0, 0x03);
  cdb = {0x15, 0x11, 0, 0, 0x24, 0};
  ASSERT_EQ(ModeSelect(*machine_, kChannel2, cdb, format, in), 0);
  EXPECT_EQ(DriverUnitInfo(*machine_, kChannel2, 0).block_size, 512);
}

TEST_F(EmulatedDriverTest, ModeCommandsReachTheDriveWithTheirLengthsOnTheUnitsChannel) {
  std::vector<uint8_t> buffer(36, 0xEE);
  NewLogLines();
  struct Case {
    MoKind mo_kind;
    const char* sent;
    uint8_t byte12;  // the page code byte, or the fill when the answer stops before it
  } cases[] = {
      {MoKind::kNone, "FFh 2.1.0 cdb 1A 00 01 00 14 00 len 20 -> ok", 0x81},
      {MoKind::kS, "FFh 2.1.0 cdb 1A 00 01 00 0C 00 len 12 -> ok", 0xEE},
      {MoKind::kH, "FFh 2.1.0 cdb 1A 00 01 00 0C 00 len 12 -> ok", 0xEE},
  };
  for (const Case& c : cases) {
    std::fill(buffer.begin(), buffer.end(), 0xEE);
    Cdb6 cdb = {0x1A, 0, 0x01, 0, 0x24, 0};
    ASSERT_EQ(ModeSense(*machine_, kChannel2, cdb, buffer, c.mo_kind), 0) << KindNumber(c.mo_kind);
    EXPECT_EQ(NewLogLines(), (std::vector<std::string>{"FEh channel 2", c.sent, "FEh channel 0"}))
        << "kind " << KindNumber(c.mo_kind);
    EXPECT_EQ(buffer[12], c.byte12) << "kind " << KindNumber(c.mo_kind);
  }

  // The header-only MODE SELECT sends 12 bytes (header and block descriptor).
  std::vector<uint8_t> list = Sense(kChannel2, 0, 0x01);
  const std::vector<uint8_t> changeable = Sense(kChannel2, 1, 0x01);
  NewLogLines();
  ModeSelectInputs in;
  in.edit_block_size = 512;
  in.changeable_page1 = changeable;
  Cdb6 cdb = {0x15, 0x11, 0, 0, 0, 0x01};
  ASSERT_EQ(ModeSelect(*machine_, kChannel2, cdb, list, in), 0);
  EXPECT_EQ(NewLogLines(),
            (std::vector<std::string>{
                "FEh channel 2", "FFh 2.1.0 cdb 15 11 00 00 0C 00 len 12 -> ok", "FEh channel 0"}));
}

// A drive that rejects lists changing a field it does not let change: the page-1 list goes
// through only because the layer masks it with the changeable copy.
TEST_F(EmulatedDriverTest, PageOneMaskLetsAStrictDriveTakeTheList) {
  std::vector<uint8_t> list = Sense(kStrict, 0, 0x01);
  const std::vector<uint8_t> changeable = Sense(kStrict, 1, 0x01);
  ASSERT_EQ(list[12], 0x81);     // PS set in the answer
  ASSERT_EQ(changeable[16], 0);  // page byte 4 cannot change
  list[15] = 5;                  // read retry count: changeable
  list[16] = 0x40;               // a field the drive keeps

  // Sent as it is (PS cleared by hand), the drive refuses it.
  std::vector<uint8_t> raw = list;
  raw[12] = 0x01;
  const std::array<uint8_t, 6> select = {0x15, 0x11, 0, 0, 20, 0};
  ASSERT_TRUE(SenseWaiting(ScsiCommandOut(*machine_, kStrict, select, raw, 20)));
  std::string key_text, code_text;
  EXPECT_EQ(RequestSenseTexts(*machine_, kStrict, key_text, code_text), 0);
  EXPECT_EQ(key_text, "Illegal Request");
  EXPECT_EQ(code_text, "Invalid Field in Parameter List");

  ModeSelectInputs in;
  in.edit_block_size = 512;
  in.changeable_page1 = changeable;
  Cdb6 cdb = {0x15, 0x11, 0, 0, 0, 0};
  NewLogLines();
  ASSERT_EQ(ModeSelect(*machine_, kStrict, cdb, list, in), 0);
  EXPECT_EQ(NewLogLines(),
            (std::vector<std::string>{
                "FEh channel 1", "FFh 1.1.0 cdb 15 11 00 00 14 00 len 20 -> ok", "FEh channel 0"}));
  EXPECT_EQ(list[12], 0x01);  // sent without PS
  EXPECT_EQ(list[16], 0x00);  // sent masked
  const std::vector<uint8_t> after = Sense(kStrict, 0, 0x01);
  EXPECT_EQ(after[15], 5);
  EXPECT_EQ(after[16], 0);
}

}  // namespace
}  // namespace drive
