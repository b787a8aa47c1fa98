// The driver's block, unit-information, control and pass-through calls on the target
// daemon's disk, and logins with and without CHAP.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <numeric>
#include <vector>

#include "tests/iscsi/target_env.h"
#include "tests/support/test_machine.h"
#include "zambios/sense.h"

namespace zamiscsi {
namespace {

constexpr uint32_t kLastBlock = 64 * 2048 - 1;  // the daemon's 64 MiB disk
constexpr uint8_t kUnit = 0x08;                 // channel 0, target 1

class OnTheTarget : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto t = LoadTarget();
    ASSERT_TRUE(t) << "no target daemon: the iscsi_target fixture did not run";
    target_ = *t;
  }
  std::string DiskUnit() const {
    return "[driver]\nlog = driver.log\n[unit 0.1]\ntype = iscsi\nurl = " +
           target_.Url(target_.disk) + "\ntimeout = 5\n";
  }
  Target target_;
};

TEST_F(OnTheTarget, UnitInformationAndBlocksWrittenAndReadBack) {
  zamtest::TestMachine m(DiskUnit());
  Calls calls(m.Boot());
  for (uint8_t selector : {0, 1, 2}) {
    const auto info = calls.Info(kUnit, selector);
    ASSERT_FALSE(info.carry) << "selector " << int{selector} << " error " << int{info.al()};
    EXPECT_EQ(info.ax, 512);
    EXPECT_EQ(info.bl(), 0x00);  // a fixed disk
    EXPECT_EQ((uint32_t{info.ch()} << 16) | info.dx, kLastBlock);
  }

  std::vector<uint8_t> out(128 * 512), in(128 * 512);
  for (size_t i = 0; i < out.size(); ++i) out[i] = static_cast<uint8_t>(i * 7 + i / 512);
  EXPECT_FALSE(calls.Blocks(zambios::fn::kWrite, kUnit, 1000, 128, out.data()).carry);
  EXPECT_FALSE(calls.Blocks(zambios::fn::kRead, kUnit, 1000, 128, in.data()).carry);
  EXPECT_EQ(in, out);
  // What reached the target's backing file.
  EXPECT_EQ(ReadBytes(target_.DiskImage(), 1000 * 512, out.size()),
            std::string(out.begin(), out.end()));

  EXPECT_FALSE(calls.Blocks(zambios::fn::kRead, kUnit, kLastBlock, 1, in.data()).carry);
  const auto beyond = calls.Blocks(zambios::fn::kRead, kUnit, kLastBlock, 2, in.data());
  EXPECT_TRUE(beyond.carry);
  EXPECT_EQ(beyond.al(), zambios::err::kGeneralFailure);
  EXPECT_TRUE(calls.Blocks(zambios::fn::kRead, kUnit, 0, 129, in.data()).carry);  // > 128

  const std::string log = ReadText(m.Path("driver.log"));
  EXPECT_NE(log.find("03h 0.1.0 cdb 2A 00 00 00 03 E8 00 00 80 00 len 65536 -> ok"),
            std::string::npos)
      << log;
}

TEST_F(OnTheTarget, PassThroughAndControlCalls) {
  zamtest::TestMachine m(DiskUnit());
  Calls calls(m.Boot());
  uint8_t data[255] = {};
  auto r = calls.Pass(0x08, {0x12, 0, 0, 0, 36, 0}, data, 36);
  ASSERT_FALSE(r.carry);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(data + 8), 3), "IET");

  // A CHECK CONDITION: 02h, and the sense waits for REQUEST SENSE.
  r = calls.Pass(0x08, {0xC5, 0, 0, 0, 0, 0}, data, sizeof(data));
  EXPECT_TRUE(r.carry);
  EXPECT_EQ(r.al(), 0x02);
  EXPECT_EQ(calls.Sense(0x08), std::vector<uint8_t>({0x05, 0x20, 0x00}));

  // Data out through the pass-through with a buffer larger than the CDB's length.
  const std::string after = ReadBytes(target_.DiskImage(), 10 * 512, 512);
  std::vector<uint8_t> block(4096, 0x5A);
  EXPECT_FALSE(calls.Pass(0x88, {0x2A, 0, 0, 0, 0, 9, 0, 0, 1, 0}, block.data(), 4096).carry);
  EXPECT_EQ(ReadBytes(target_.DiskImage(), 9 * 512, 512), std::string(512, 0x5A));
  EXPECT_EQ(ReadBytes(target_.DiskImage(), 10 * 512, 512), after);  // one block only

  // A data phase longer than the buffer moves nothing and fails.
  r = calls.Pass(0x08, {0x28, 0, 0, 0, 0, 9, 0, 0, 2, 0}, data, sizeof(data));
  EXPECT_TRUE(r.carry);
  EXPECT_EQ(r.al(), zambios::err::kGeneralFailure);

  EXPECT_FALSE(calls.Control(zambios::fn::kControl, kUnit, 9).carry);   // ready check
  EXPECT_FALSE(calls.Control(zambios::fn::kControl, kUnit, 12).carry);  // stop
  EXPECT_FALSE(calls.Control(zambios::fn::kControl, kUnit, 0).carry);   // start again
  EXPECT_FALSE(calls.Control(zambios::fn::kLock, kUnit, 0, 1).carry);
  EXPECT_FALSE(calls.Control(zambios::fn::kLock, kUnit, 0, 0).carry);
  EXPECT_TRUE(calls.Control(zambios::fn::kRewind, kUnit, 0).carry);  // not a tape

  // The driver's format is FORMAT UNIT on the target; the block length is learnt again after.
  r = calls.Control(zambios::fn::kFormat, kUnit, 0);
  EXPECT_FALSE(r.carry) << "error " << int{r.al()};
  EXPECT_FALSE(calls.Blocks(zambios::fn::kRead, kUnit, 9, 1, block.data()).carry);
  EXPECT_NE(ReadText(m.Path("driver.log")).find("07h 0.1.0 cdb 04 00 00 00 00 00 len 0 -> ok"),
            std::string::npos);
}

TEST_F(OnTheTarget, ChapLoginWithTheOwnersCredentialsFileOnly) {
  const std::string secret = ReadText(target_.dir / "chap.secret");
  const std::string password = secret.substr(0, secret.find('\n'));
  const std::string unit =
      "[driver]\nlog = driver.log\n[unit 0.2]\ntype = iscsi\nurl = " + target_.Url(target_.chap) +
      "\ntimeout = 5\n";
  {
    zamtest::TestMachine m(unit + "credentials = chap.txt\n");
    m.WriteFile("chap.txt", "user = zamtest\npassword = " + password + "\n");
    ::chmod(m.Path("chap.txt").c_str(), 0600);
    Calls calls(m.Boot());
    EXPECT_FALSE(calls.Info(0x10).carry);
    m.PowerOff();
    EXPECT_EQ(ReadText(m.Path("driver.log")).find(password), std::string::npos);
  }
  {
    zamtest::TestMachine m(unit + "credentials = chap.txt\n");
    m.WriteFile("chap.txt", "user = zamtest\npassword = wrong-one\n");
    ::chmod(m.Path("chap.txt").c_str(), 0600);
    Calls calls(m.Boot());
    const auto r = calls.Info(0x10);
    EXPECT_TRUE(r.carry);
    EXPECT_EQ(r.al(), zambios::err::kNotReady);  // configured, so there: not ready
    m.PowerOff();
    const std::string log = ReadText(m.Path("driver.log"));
    EXPECT_NE(log.find("cannot log in"), std::string::npos) << log;
    EXPECT_EQ(log.find("wrong-one"), std::string::npos) << log;
  }
  {
    zamtest::TestMachine m(unit);  // no credentials at all
    Calls calls(m.Boot());
    EXPECT_TRUE(calls.Info(0x10).carry);
  }
}

}  // namespace
}  // namespace zamiscsi
