// The recording driver answers what a test scripts, through the driver's registers, and records
// what reached it: a wrong answer here would make a program's test pass or fail for nothing.
#include "tests/support/recording_driver.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "scsi/commands.h"
#include "tests/support/test_machine.h"

namespace zamtest {
namespace {

class RecordingDriverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    rig.Use(driver);
    rig.PowerOn();
  }

  // A pass-through to target/LUN `al` (80h: data out) on the selected channel.
  pc::Registers Pass(uint8_t al, std::vector<uint8_t> cdb, std::vector<uint8_t>& data) {
    pc::Registers r;
    r.set_ah(zambios::fn::kPassThrough);
    r.set_al(al);
    r.si = zambios::kSignature;
    r.set_dl(static_cast<uint8_t>(cdb.size()));
    r.ds_di = cdb.data();
    r.es_bx = data.empty() ? nullptr : data.data();
    r.cx = static_cast<uint16_t>(data.size());
    zambios::CallDriver(rig.pc(), r);
    return r;
  }
  template <size_t N>
  pc::Registers Pass(uint8_t al, const std::array<uint8_t, N>& cdb, std::vector<uint8_t>& data) {
    return Pass(al, std::vector<uint8_t>(cdb.begin(), cdb.end()), data);
  }
  // REQUEST SENSE: "K/AA/QQ" and the information field.
  std::pair<std::string, uint32_t> SenseOf(uint8_t al) {
    std::vector<uint8_t> sense(18);
    EXPECT_FALSE(Pass(al, scsi::RequestSense(), sense).carry);
    char text[16];
    std::snprintf(text, sizeof text, "%X/%02X/%02X", sense[2] & 0x0F, sense[12], sense[13]);
    return {text, scsi::GetBe32(&sense[3])};
  }

  TestMachine rig;
  RecordingDriver driver;
};

TEST_F(RecordingDriverTest, FailingBlockMovesTheBlocksBeforeItAndLeavesItsSenseOnce) {
  DriverUnit& u = driver.AddUnit(0x08, 100);
  u.image.assign(u.image.size(), 0xAB);
  u.FailBlock(42);
  struct Case {
    scsi::Cdb10 cdb;
    bool fails;
    size_t moved;  // blocks that reached the buffer
  } cases[] = {
      {scsi::Read10(40, 5), true, 2},    {scsi::Read10(43, 5), false, 5},
      {scsi::Read10(42, 1), true, 0},    {scsi::Verify10(30, 20), true, 0},
      {scsi::Verify10(0, 42), false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(HexBytes({c.cdb.begin(), c.cdb.end()}));
    std::vector<uint8_t> data(5 * 512, 0);
    const pc::Registers r = Pass(0x08, c.cdb, data);
    EXPECT_EQ(r.carry, c.fails);
    for (size_t i = 0; i < data.size(); i += 512) {
      EXPECT_EQ(data[i], i / 512 < c.moved ? 0xAB : 0x00) << "block " << i / 512;
    }
    if (!c.fails) continue;
    EXPECT_EQ(r.ax, 0x0002);
    EXPECT_EQ(SenseOf(0x08), (std::pair<std::string, uint32_t>{"3/11/00", 42}));
    EXPECT_EQ(SenseOf(0x08).first, "0/00/00");  // answered once
  }
  // A write stops there too; after REASSIGN BLOCKS the block works and the list is kept.
  std::vector<uint8_t> out(3 * 512, 0x5A);
  EXPECT_TRUE(Pass(0x88, scsi::Write10(41, 3), out).carry);
  EXPECT_EQ(u.block(41)[0], 0x5A);
  EXPECT_EQ(u.block(42)[0], 0xAB);
  std::vector<uint8_t> list = {0, 0, 0, 4, 0, 0, 0, 42};
  EXPECT_FALSE(Pass(0x88, scsi::ReassignBlocks(), list).carry);
  EXPECT_EQ(u.reassigned, std::vector<uint32_t>{42});
  EXPECT_FALSE(Pass(0x88, scsi::Write10(41, 3), out).carry);
  EXPECT_EQ(u.block(43)[0], 0x5A);
  EXPECT_EQ(driver.Commands(scsi::op::kReassignBlocks).back().data_out, list);
}

TEST_F(RecordingDriverTest, ModeSenseAnswersByPageAndFormAndRefusesWhatItHasNot) {
  DriverUnit& u = driver.AddUnit(0x00, 16);
  u.AnswerModeSense(0x01, {0x13, 0, 0, 8, 1, 2, 3});
  u.AnswerModeSense(0x01, {0x13, 0, 0, 0, 9}, scsi::PageControl::kChangeable);
  u.Fail({scsi::op::kModeSense6, 0x01, scsi::PageControl::kSaved, {}, sense::kSavingNotSupported});
  u.Fail({scsi::op::kModeSelect6, 0x03, {}, {}, sense::kHardwareError, 1});
  struct Case {
    uint8_t page;
    scsi::PageControl form;
    uint8_t allocation;
    std::vector<uint8_t> answer;  // empty: refused
    const char* sense;
  } cases[] = {
      {0x01, scsi::PageControl::kCurrent, 36, {0x13, 0, 0, 8, 1, 2, 3}, ""},
      {0x01, scsi::PageControl::kDefault, 4, {0x13, 0, 0, 8}, ""},
      {0x01, scsi::PageControl::kChangeable, 36, {0x13, 0, 0, 0, 9}, ""},
      {0x01, scsi::PageControl::kSaved, 36, {}, "5/39/00"},
      {0x04, scsi::PageControl::kCurrent, 36, {}, "5/24/00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "page " << int{c.page} << " form " << int(c.form));
    std::vector<uint8_t> data(36, 0xEE);
    const pc::Registers r = Pass(0x00, scsi::ModeSense6(c.page, c.form, c.allocation), data);
    ASSERT_EQ(r.carry, c.answer.empty());
    if (r.carry) {
      EXPECT_EQ(SenseOf(0x00).first, c.sense);
      continue;
    }
    EXPECT_EQ(std::vector<uint8_t>(data.begin(), data.begin() + c.answer.size()), c.answer);
    EXPECT_EQ(data[c.answer.size()], 0xEE);
  }
  // An answer for every page serves the pages without their own.
  u.AnswerModeSense(kEveryPage, {0x0B, 0, 0, 0, 0x3F});
  std::vector<uint8_t> data(36, 0);
  ASSERT_FALSE(Pass(0x00, scsi::ModeSense6(0x04, scsi::PageControl::kCurrent, 36), data).carry);
  EXPECT_EQ(data[4], 0x3F);
  ASSERT_FALSE(Pass(0x00, scsi::ModeSense6(0x01, scsi::PageControl::kCurrent, 36), data).carry);
  EXPECT_EQ(data[4], 1);

  // MODE SELECT of page 3 fails once, found in the list behind an 8-byte descriptor.
  std::vector<uint8_t> list(12 + 24, 0);
  list[3] = 8;
  list[12] = 0x03;
  EXPECT_TRUE(Pass(0x80, scsi::ModeSelect6(36), list).carry);
  EXPECT_EQ(SenseOf(0x00).first, "4/44/00");
  EXPECT_FALSE(Pass(0x80, scsi::ModeSelect6(36), list).carry);
}

TEST_F(RecordingDriverTest, DriverFunctionsAnswerTheUnitsFiguresAndScriptedErrors) {
  DriverUnit& u = driver.AddUnit(0x48, 1000, 520);
  u.device_type = 0x05;
  u.control_errors[12] = {zambios::err::kGeneralFailure};
  u.errors[zambios::fn::kLock] = {zambios::err::kNotReady};
  const auto call = [&](uint8_t ah, uint8_t al, uint8_t bl = 0, uint8_t cl = 0) {
    pc::Registers r;
    r.set_ah(ah);
    r.set_al(al);
    r.set_bl(bl);
    r.set_cl(cl);
    r.si = zambios::kSignature;
    zambios::CallDriver(rig.pc(), r);
    return r;
  };
  const pc::Registers info = call(zambios::fn::kUnitInfo, 0x48);
  EXPECT_FALSE(info.carry);
  EXPECT_EQ(info.ax, 520);
  EXPECT_EQ(info.bl(), 0x05);
  EXPECT_EQ((info.ch() << 16) | info.dx, 999);
  EXPECT_FALSE(call(zambios::fn::kControl, 0x48, 0).carry);
  EXPECT_EQ(call(zambios::fn::kControl, 0x48, 12).ax, zambios::err::kGeneralFailure);
  EXPECT_EQ(call(zambios::fn::kLock, 0x48, 0, 1).ax, zambios::err::kNotReady);
  EXPECT_FALSE(call(zambios::fn::kFormat, 0x48, 0, 3).carry);
  EXPECT_EQ(call(zambios::fn::kUnitInfo, 0x49).al(), zambios::err::kUnitNotDetected);
  // The record holds every call with the registers it came with and went back with.
  ASSERT_EQ(driver.calls.size(), 6u);
  EXPECT_EQ(driver.calls[3].in.cl(), 1);
  EXPECT_TRUE(driver.calls[3].out.carry);
  EXPECT_EQ(driver.CallsOf(zambios::fn::kControl).size(), 2u);

  // INQUIRY of a CD-ROM drive on channel 1: type 05h, removable.
  call(zambios::fn::kSelectChannel, 1, 0, 1);
  EXPECT_EQ(driver.channel, 1);
  std::vector<uint8_t> inquiry(36);
  EXPECT_FALSE(Pass(0x08, scsi::Inquiry(), inquiry).carry);
  EXPECT_EQ(inquiry[0], 0x05);
  EXPECT_EQ(inquiry[1], 0x80);
  // READ CAPACITY gives the figures of the image unless set.
  std::vector<uint8_t> capacity(8);
  EXPECT_FALSE(Pass(0x08, scsi::ReadCapacity10(), capacity).carry);
  EXPECT_EQ(scsi::GetBe32(&capacity[0]), 999u);
  EXPECT_EQ(scsi::GetBe32(&capacity[4]), 520u);
  EXPECT_EQ(driver.PassThroughs().back().address(), 0x48);
  EXPECT_EQ(driver.CdbTexts(),
            (std::vector<std::string>{"12 00 00 00 24 00", "25 00 00 00 00 00 00 00 00 00"}));
}

}  // namespace
}  // namespace zamtest
