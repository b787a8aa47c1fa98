// Removable and magneto-optical drives through the driver: no medium, load, lock, eject, and a
// medium the user swaps under a loaded drive.
#include <sys/stat.h>

#include <fstream>

#include "tests/support/test_machine.h"
#include "tests/zambios/unit_rig.h"
#include "zambios/driver_request.h"

namespace zambios::testing {
namespace {

class RemovableMedia : public ::testing::Test {
 protected:
  DriverRequest Call(uint8_t function, uint8_t bl = 0, uint8_t cl = 0, void* buffer = nullptr) {
    DriverRequest r;
    r.si = kSignature;
    r.ax = static_cast<uint16_t>(function << 8);
    r.bx = bl;
    r.cx = cl;
    r.es_bx = buffer;
    CallDriver(rig_.machine(), r);
    return r;
  }
  uint8_t Code(const DriverRequest& r) { return r.carry ? r.al() : 0; }
  uint8_t ReadBlock0() {
    std::vector<uint8_t> block(512);
    return Code(Call(fn::kRead, 0, 1, block.data()));
  }
  // Puts another medium in: a new file renamed over the image, as a user would swap it.
  void Swap(uint8_t fill) {
    std::vector<char> bytes(64 * 512, static_cast<char>(fill));
    {
      std::ofstream out(rig_.Path("new.img"), std::ios::binary);
      out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    std::filesystem::rename(rig_.Path("new.img"), rig_.Path("mo.img"));
  }
  zamtest::TestMachine rig_{"[unit 0.0]\ntype = mo\nimage = mo.img\nblocks = 64\n"};
};

TEST_F(RemovableMedia, WithoutMediumTheUnitIsThereButNotReady) {
  DriverRequest info = Call(fn::kUnitInfo, 1);
  EXPECT_FALSE(info.carry);
  EXPECT_EQ(info.bl(), devtype::kRemovable);
  EXPECT_EQ(Code(Call(fn::kUnitInfo, 0)), err::kNotReady);
  EXPECT_EQ(Code(Call(fn::kUnitInfo, 2)), err::kNotReady);
  EXPECT_EQ(Code(Call(fn::kLock, 0, 1)), err::kNotReady);
  EXPECT_EQ(Code(Call(fn::kLock, 0, 0)), 0);  // unlock always succeeds
  EXPECT_EQ(Code(Call(fn::kControl, 12)), 0);
  EXPECT_EQ(Code(Call(fn::kControl, 0)), err::kNotReady);
  EXPECT_EQ(ReadBlock0(), err::kNotReady);
  EXPECT_FALSE(std::filesystem::exists(rig_.Path("mo.img")));  // nothing was made
}

TEST_F(RemovableMedia, InsertLockEjectAndLoadAgain) {
  Call(fn::kUnitInfo, 1);
  Swap(0x11);  // the user inserts a medium
  EXPECT_EQ(Code(Call(fn::kControl, 0)), 0);
  EXPECT_EQ(Code(Call(fn::kLock, 0, 1)), 0);
  DriverRequest info = Call(fn::kUnitInfo, 0);
  EXPECT_FALSE(info.carry);
  EXPECT_EQ(info.dx, 63);
  EXPECT_EQ(ReadBlock0(), 0);
  EXPECT_EQ(Code(Call(fn::kControl, 6)), err::kGeneralFailure);  // locked in
  EXPECT_EQ(Code(Call(fn::kLock, 0, 0)), 0);
  EXPECT_EQ(Code(Call(fn::kControl, 6)), 0);
  EXPECT_EQ(Code(Call(fn::kUnitInfo, 0)), err::kNotReady);
  EXPECT_EQ(ReadBlock0(), err::kNotReady);
  EXPECT_EQ(std::filesystem::file_size(rig_.Path("mo.img")), 64u * 512);  // never touched
  EXPECT_EQ(Code(Call(fn::kControl, 0)), 0);
  EXPECT_EQ(ReadBlock0(), 0);
}

TEST_F(RemovableMedia, SwappedMediumIsReportedOnceOrConsumedByLoad) {
  Swap(0x11);
  ASSERT_EQ(ReadBlock0(), 0);
  Swap(0x22);
  EXPECT_EQ(ReadBlock0(), err::kMediaChanged);
  std::vector<uint8_t> block(512);
  EXPECT_EQ(Code(Call(fn::kRead, 0, 1, block.data())), 0);
  EXPECT_EQ(block[0], 0x22);  // the new medium
  // Unit information after a swap answers the new figures and keeps the report for the
  // transfer that follows.
  Swap(0x25);
  EXPECT_EQ(Code(Call(fn::kUnitInfo, 0)), 0);
  EXPECT_EQ(ReadBlock0(), err::kMediaChanged);
  EXPECT_EQ(ReadBlock0(), 0);
  // A load after the swap takes the report: what follows an insertion succeeds.
  Swap(0x33);
  EXPECT_EQ(Code(Call(fn::kControl, 0)), 0);
  EXPECT_EQ(ReadBlock0(), 0);
  // Through the pass-through the change is a unit attention with its sense.
  Swap(0x44);
  DriverRequest r;
  r.si = kSignature;
  r.ax = fn::kPassThrough << 8;
  const uint8_t tur[6] = {};
  r.ds_di = tur;
  r.dx = 6;
  CallDriver(rig_.machine(), r);
  EXPECT_EQ(Code(r), err::kNotReady);
  std::vector<uint8_t> sense(18);
  const uint8_t request_sense[6] = {0x03, 0, 0, 0, 18, 0};
  r = DriverRequest{};
  r.si = kSignature;
  r.ax = fn::kPassThrough << 8;
  r.ds_di = request_sense;
  r.dx = 6;
  r.es_bx = sense.data();
  r.cx = 18;
  CallDriver(rig_.machine(), r);
  ASSERT_FALSE(r.carry);
  EXPECT_EQ(sense[2], 0x06);
  EXPECT_EQ(sense[12], 0x28);
}

// A named pipe put where the medium goes is no medium: the drive is not ready at once, and a
// read-only pipe does not hold the driver in open().
TEST_F(RemovableMedia, ANamedPipeAsMediumIsNotReadyWithoutWaiting) {
  Call(fn::kUnitInfo, 1);
  ASSERT_EQ(::mkfifo(rig_.Path("mo.img").c_str(), 0444), 0);
  EXPECT_EQ(Code(Call(fn::kControl, 0)), err::kNotReady);
  EXPECT_EQ(ReadBlock0(), err::kNotReady);
}

}  // namespace
}  // namespace zambios::testing
