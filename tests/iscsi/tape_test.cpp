// The driver's tape functions on the target daemon's tape drive: a tape stays device type 01h
// although it reports a removable medium, and blocks written with a fixed block size are read
// back up to the filemark.
#include <gtest/gtest.h>

#include <vector>

#include "tests/iscsi/target_env.h"
#include "tests/support/test_machine.h"

namespace zamiscsi {
namespace {

constexpr uint8_t kTape = 0x10;  // channel 0, target 2

zambios::DriverRequest TapeCall(pc::Pc& machine, uint8_t function, uint16_t bx = 0, uint16_t cx = 0,
                                void* buffer = nullptr) {
  zambios::DriverRequest r;
  r.si = zambios::kSignature;
  r.ax = static_cast<uint16_t>(function << 8 | kTape);
  r.bx = bx;
  r.cx = cx;
  r.es_bx = buffer;
  zambios::CallDriver(machine, r);
  return r;
}

TEST(TapeOnTheTarget, FixedBlocksUpToAFilemarkAndBackFromTheStart) {
  const auto target = LoadTarget();
  ASSERT_TRUE(target) << "no target daemon: the iscsi_target fixture did not run";
  if (target->tape.empty()) GTEST_SKIP() << "the daemon took no tape drive";
  zamtest::TestMachine m("[unit 0.2]\ntype = iscsi\nurl = " + target->Url(target->tape) + "\n");
  pc::Pc& pc = m.Boot();
  Calls calls(pc);
  const auto info = calls.Info(kTape, 1);
  ASSERT_FALSE(info.carry);
  EXPECT_EQ(info.bl(), zambios::devtype::kTape);

  using namespace zambios::fn;
  ASSERT_FALSE(TapeCall(pc, kRewind).carry);
  // Variable blocks at first: the drive's block limits differ, so there is no block size.
  EXPECT_TRUE(calls.Info(kTape, 0).carry);
  ASSERT_FALSE(TapeCall(pc, kSetBlockSize, 512).carry);
  // The block length from the mode block descriptor, without a block count.
  const auto fixed = calls.Info(kTape, 0);
  ASSERT_FALSE(fixed.carry) << "error " << int{fixed.al()};
  EXPECT_EQ(fixed.ax, 512);
  EXPECT_EQ(fixed.bl(), zambios::devtype::kTape);
  std::vector<uint8_t> out(4 * 512), in(4 * 512);
  for (size_t i = 0; i < out.size(); ++i) out[i] = static_cast<uint8_t>(i / 3);
  auto r = TapeCall(pc, kWrite, 0, 4, out.data());
  ASSERT_FALSE(r.carry) << "error " << int{r.al()};
  r = TapeCall(pc, kWriteFilemarks, 0, 1);
  ASSERT_FALSE(r.carry) << "error " << int{r.al()};
  ASSERT_FALSE(TapeCall(pc, kRewind).carry);
  r = TapeCall(pc, kRead, 0, 4, in.data());
  ASSERT_FALSE(r.carry) << "error " << int{r.al()};
  EXPECT_EQ(in, out);
  r = TapeCall(pc, kRead, 0, 1, in.data());
  EXPECT_TRUE(r.carry);
  EXPECT_EQ(r.al(), zambios::err::kFilemark);
  EXPECT_EQ(r.cl(), 1);  // the block not read
}

}  // namespace
}  // namespace zamiscsi
