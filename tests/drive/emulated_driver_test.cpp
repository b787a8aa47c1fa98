// The drive layer against the emulated driver: two disks at target 1, one on channel 0 and one
// on channel 2, each with its own image.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <random>
#include <vector>

#include "drive/driver.h"
#include "drive/mode_pages.h"
#include "drive/scsi.h"
#include "tests/drive/fake_driver.h"
#include "zambios/driver.h"

namespace drive {
namespace {

constexpr uint64_t kBlocks = 4096;
constexpr UnitAddress kChannel0 = MakeUnitAddress(0, 1, 0);
constexpr UnitAddress kChannel2 = MakeUnitAddress(2, 1, 0);

class EmulatedDriverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = std::filesystem::temp_directory_path() /
              ("drive-emulated-" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(folder_);
    zambios::DriverConfig config;
    config.adapters = 3;
    for (uint8_t channel : {0, 2}) {
      zambios::UnitConfig unit;
      unit.channel = channel;
      unit.target = 1;
      unit.image = folder_ / ("disk" + std::to_string(channel) + ".img");
      unit.blocks = kBlocks;
      unit.vendor = "ZAMTEST ";
      unit.product = "DISK            ";
      unit.revision = "1.0 ";
      config.units.push_back(unit);
    }
    machine_ = testing::MakeMachine();
    driver_ = &zambios::HostAdapterDriver::Install(*machine_, config);
  }
  void TearDown() override {
    machine_->Shutdown();
    machine_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

  // MODE SENSE of `page` in form `control` into a 36-byte buffer.
  std::vector<uint8_t> Sense(UnitAddress unit, uint8_t control, uint8_t page) {
    std::vector<uint8_t> buffer(36, 0);
    Cdb6 cdb = {0x1A, 0, static_cast<uint8_t>(control << 6 | page), 0, 0x24, 0};
    EXPECT_EQ(ModeSense(*machine_, unit, cdb, buffer, 0), 0) << "page " << int{page};
    return buffer;
  }

  std::filesystem::path folder_;
  std::unique_ptr<pc::Pc> machine_;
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

  ScsiCommandIn(*machine_, kChannel2, past_end, buffer, 512);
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

}  // namespace
}  // namespace drive
