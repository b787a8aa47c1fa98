// The driver's register interface on a booted machine: every function, channel selection,
// the pass-through's data phase and sense, the command log, and a driver that is absent.
#include <sys/stat.h>

#include <sstream>

#include "tests/support/test_machine.h"
#include "tests/zambios/unit_rig.h"
#include "zambios/driver_request.h"

namespace zambios::testing {
namespace {

// Two units that differ in channel, target, size and block size, so an answer from the wrong unit
// is noticed. The first has 2048 blocks of 512 bytes with block 100 bad, the second 4096 blocks of
// 1024 bytes. The unit byte in AL holds the channel from bit 6, the target in bits 3 to 5 and the
// LUN below: unit 1.2 is 0x40 + 0x10 = 0x50.
constexpr const char* kTwoChannels = R"(
[driver]
adapters = 2
log = driver.log

[unit 0.0]
type = disk
image = d0.img
blocks = 2048
bad = 100

[unit 1.2]
type = disk
image = d1.img
blocks = 4096
block_size = 1024
)";

// Puts the function in AH and its argument, mostly the unit address, in AL. The signature in SI
// marks the call as one for the driver; without it the call is passed on.
DriverRequest Request(uint8_t function, uint8_t al = 0) {
  DriverRequest r;
  r.si = kSignature;
  r.ax = static_cast<uint16_t>(function << 8 | al);
  return r;
}

// Boots a machine with both units for each test and wraps the register calls. Block functions
// carry the channel in the unit address, while the pass-through uses the channel chosen before by
// Select.
class DriverCalls : public ::testing::Test {
 protected:
  // The driver answers in the copy, so the caller's request keeps its registers and can be changed
  // and sent again.
  DriverRequest Call(DriverRequest r) {
    CallDriver(rig_.machine(), r);
    return r;
  }
  // Packs a 24-bit block address: bits 16 to 23 go to CH, the count to CL and the low 16 bits to
  // DX. Block 0x12345 with count 4 gives CX 0x0104 and DX 0x2345.
  DriverRequest Blocks(uint8_t function, uint8_t unit, uint32_t first, uint8_t count, void* buf) {
    DriverRequest r = Request(function, unit);
    r.cx = static_cast<uint16_t>((first >> 16) << 8 | count);
    r.dx = static_cast<uint16_t>(first);
    r.es_bx = buf;
    return Call(r);
  }
  // AL holds the target in the same bits as elsewhere, and 0x80 marks data going to the unit. DX
  // is the length of the CDB and CX that of the buffer. Read only registers from the result,
  // because ds_di points into a CDB that ends with this call.
  DriverRequest Pass(uint8_t al, std::vector<uint8_t> cdb, void* buf, uint16_t cx) {
    DriverRequest r = Request(fn::kPassThrough, al);
    r.ds_di = cdb.data();
    r.dx = static_cast<uint16_t>(cdb.size());
    r.es_bx = buf;
    r.cx = cx;
    return Call(r);
  }
  // The choice stays in force for later pass-through calls. Its own result is dropped, so a bad
  // channel shows up only in the next command.
  void Select(uint8_t channel) {
    DriverRequest r = Request(fn::kSelectChannel, channel);
    r.cx = 1;
    Call(r);
  }
  zamtest::TestMachine rig_{kTwoChannels};
};

TEST_F(DriverCalls, PresenceAnswersSignatureAdaptersAndVersion) {
  DriverRequest r = Request(fn::kPresent);
  r = Call(r);
  EXPECT_FALSE(r.carry);
  EXPECT_EQ(r.di, kSignature);
  EXPECT_EQ(r.cl(), 2);
  EXPECT_EQ(r.ah(), 0x34);
  EXPECT_EQ(r.al(), 0);
}

TEST_F(DriverCalls, WithoutTheSignatureTheCallGoesOnAndLeavesDi) {
  DriverRequest r = Request(fn::kPresent);
  // Without the signature DI must come back untouched, and 0x1234 makes any change visible.
  r.si = 0;
  r.di = 0x1234;
  r = Call(r);
  EXPECT_EQ(r.di, 0x1234);
}

TEST_F(DriverCalls, UnitInformationForEverySelectorAndBadAddresses) {
  // Selectors 0, 1 and 2 must give the same answer; 3, tested at the end, is refused.
  for (uint8_t selector : {0, 1, 2}) {
    SCOPED_TRACE(selector);
    DriverRequest r = Request(fn::kUnitInfo, 0x00);
    r.bx = selector;
    r = Call(r);
    ASSERT_FALSE(r.carry);
    EXPECT_EQ(r.ax, 512);
    EXPECT_EQ(r.bl(), devtype::kDisk);
    // CH and DX together hold the last block, not the count: 2048 blocks give CH 0 and DX 0x07FF.
    EXPECT_EQ((uint32_t{r.ch()} << 16) | r.dx, 2047u);
    // A new request is needed, because the answer has put the device type in BL over the selector.
    r = Request(fn::kUnitInfo, 0x50);  // channel 1, target 2
    r.bx = selector;
    r = Call(r);
    ASSERT_FALSE(r.carry);
    EXPECT_EQ(r.ax, 1024);
    EXPECT_EQ((uint32_t{r.ch()} << 16) | r.dx, 4095u);
  }
  const std::pair<uint8_t, uint8_t> failing[] = {
      {0x08, err::kUnitNotDetected},  // no unit at 0.1
      {0x80, err::kUnitNotDetected},  // channel 2 of a two-adapter machine
      {0x01, err::kUnitNotDetected},  // LUN 1
  };
  for (auto [address, code] : failing) {
    DriverRequest r = Call(Request(fn::kUnitInfo, address));
    EXPECT_TRUE(r.carry);
    EXPECT_EQ(r.al(), code);
  }
  DriverRequest r = Request(fn::kUnitInfo, 0);
  r.bx = 3;
  r = Call(r);
  EXPECT_TRUE(r.carry);
  EXPECT_EQ(r.al(), err::kInvalidCommand);
}

TEST_F(DriverCalls, BlockReadWriteAndTheirFailures) {
  std::vector<uint8_t> out(2 * 512, 0x3C), in(2 * 512, 0);
  // 70000 % 2048 is block 368, well away from the bad block 100.
  ASSERT_FALSE(Blocks(fn::kWrite, 0, 70000 % 2048, 2, out.data()).carry);
  DriverRequest r = Blocks(fn::kRead, 0, 70000 % 2048, 2, in.data());
  ASSERT_FALSE(r.carry);
  EXPECT_EQ(r.cl(), 0);
  EXPECT_EQ(in, out);
  std::vector<uint8_t> big(1024 * 4);
  // Four blocks of this unit need 4096 bytes, since its blocks are 1024 bytes long.
  ASSERT_FALSE(Blocks(fn::kRead, 0x50, 0x010000 % 4096, 4, big.data()).carry);

  std::vector<uint8_t> four(4 * 512);
  // The range 98 to 101 runs into bad block 100, so CL tells the caller how much of the buffer is
  // good.
  r = Blocks(fn::kRead, 0, 98, 4, four.data());
  EXPECT_TRUE(r.carry);
  EXPECT_EQ(r.al(), err::kGeneralFailure);
  EXPECT_EQ(r.cl(), 2);  // blocks 98 and 99 were read
  EXPECT_EQ(Blocks(fn::kRead, 0, 0, 0, four.data()).al(), err::kInvalidCommand);
  // The buffer is large enough for all 129 blocks, so the refusal can only come from the count.
  std::vector<uint8_t> many(129 * 512);
  EXPECT_EQ(Blocks(fn::kRead, 0, 0, 129, many.data()).al(), err::kInvalidCommand);
  // Block 2047 exists but 2048 does not, so the range fails as a whole call.
  r = Blocks(fn::kRead, 0, 2047, 2, four.data());
  EXPECT_TRUE(r.carry);
  EXPECT_EQ(Blocks(fn::kRead, 0x08, 0, 1, four.data()).al(), err::kUnitNotDetected);
}

// Sends the same INQUIRY to target 2 twice, changing only the selected channel. Channel 1 has that
// target and channel 0 does not, so the result shows which channel was used.
TEST_F(DriverCalls, PassThroughReachesTheSelectedChannel) {
  std::vector<uint8_t> inq(36);
  Select(1);
  EXPECT_FALSE(Pass(0x10, {0x12, 0, 0, 0, 36, 0}, inq.data(), 36).carry);
  Select(0);
  DriverRequest r = Pass(0x10, {0x12, 0, 0, 0, 36, 0}, inq.data(), 36);
  EXPECT_TRUE(r.carry);
  EXPECT_EQ(r.al(), err::kUnitNotDetected);
  Select(3);  // beyond the adapters
  EXPECT_EQ(Pass(0x00, {0, 0, 0, 0, 0, 0}, nullptr, 0).al(), err::kUnitNotDetected);
  Select(0);
  // A CDB of 8 bytes is refused, while those of 6 and 10 bytes are accepted in these tests.
  EXPECT_EQ(Pass(0x00, {0, 0, 0, 0, 0, 0, 0, 0}, nullptr, 0).al(), err::kInvalidCommand);
}

TEST_F(DriverCalls, CheckConditionKeepsSenseForTheNextRequestSense) {
  std::vector<uint8_t> data(512);
  DriverRequest r = Pass(0x00, Cdb10(0x28, 100, 1), data.data(), 512);
  EXPECT_TRUE(r.carry);
  // AL carries the SCSI status, 02h for CHECK CONDITION, and not one of the driver's own error
  // codes.
  EXPECT_EQ(r.ax, 0x0002);
  std::vector<uint8_t> sense(18, 0xEE);
  ASSERT_FALSE(Pass(0x00, {0x03, 0, 0, 0, 18, 0}, sense.data(), 18).carry);
  EXPECT_EQ(sense[0], 0xF0);  // fixed format, information valid
  EXPECT_EQ(sense[2], 0x03);
  // Bytes 3 to 6 hold the failing block address in big-endian order.
  EXPECT_EQ(scsi::GetBe32(&sense[3]), 100u);
  EXPECT_EQ(sense[12], 0x11);
  ASSERT_FALSE(Pass(0x00, {0x03, 0, 0, 0, 18, 0}, sense.data(), 18).carry);
  EXPECT_EQ(sense[2], 0x00);  // read once, then cleared
  // Any other command clears it as well.
  Pass(0x00, Cdb10(0x28, 100, 1), data.data(), 512);
  ASSERT_FALSE(Pass(0x00, {0, 0, 0, 0, 0, 0}, nullptr, 0).carry);
  ASSERT_FALSE(Pass(0x00, {0x03, 0, 0, 0, 18, 0}, sense.data(), 18).carry);
  EXPECT_EQ(sense[2], 0x00);
}

TEST_F(DriverCalls, DataPhaseIsBoundedByCx) {
  // Verify passes a small CX and moves nothing; a read longer than CX is an overrun that
  // leaves the bytes behind the buffer alone.
  EXPECT_FALSE(Pass(0x00, Cdb10(0x2F, 200, 112), nullptr, 112).carry);
  // The last 16 bytes are a guard: CX announces 512 bytes while the CDB asks for 1024.
  std::vector<uint8_t> data(512 + 16, 0xEE);
  DriverRequest r = Pass(0x00, Cdb10(0x28, 0, 2), data.data(), 512);
  EXPECT_TRUE(r.carry);
  EXPECT_EQ(r.al(), err::kGeneralFailure);
  EXPECT_EQ(std::vector<uint8_t>(data.begin() + 512, data.end()), std::vector<uint8_t>(16, 0xEE));
  // A whole buffer for a shorter last write is fine: the CDB says how much moves.
  std::vector<uint8_t> zeros(8 * 512, 0);
  // Three blocks move 1536 bytes although CX offers 4096, so CX is an upper limit and not the
  // length.
  EXPECT_FALSE(Pass(0x80, Cdb10(0x2A, 0, 3), zeros.data(), 8 * 512).carry);
  // REQUEST SENSE with waiting sense into a buffer too small: no write past it.
  Pass(0x00, Cdb10(0x28, 100, 1), zeros.data(), 512);
  // CX allows 8 bytes and the CDB asks for 18, so the four guard bytes behind them show a write
  // that goes too far.
  std::vector<uint8_t> small(8 + 4, 0xEE);
  EXPECT_TRUE(Pass(0x00, {0x03, 0, 0, 0, 18, 0}, small.data(), 8).carry);
  EXPECT_EQ(small[8], 0xEE);
}

// The driver must not keep using an old block size. A stale 512 would fill only half of the block
// read below and give the wrong last block.
TEST_F(DriverCalls, BlockCallsFollowABlockSizeChangedByFormat) {
  std::vector<uint8_t> data(2048, 0xAB);
  ASSERT_FALSE(Blocks(fn::kWrite, 0, 0, 1, data.data()).carry);  // 512-byte blocks
  // A four-byte header announces an 8-byte block descriptor, whose last three bytes are the new
  // length, 0x000400 = 1024. MODE SELECT sends it and the FORMAT UNIT after it puts it on the
  // medium.
  std::vector<uint8_t> list = {0, 0, 0, 8, 0, 0, 0, 0, 0, 0, 4, 0};
  ASSERT_FALSE(Pass(0x80, {0x15, 0x10, 0, 0, 12, 0}, list.data(), 12).carry);
  ASSERT_FALSE(Pass(0x00, {0x04, 0, 0, 0, 1, 0}, nullptr, 0).carry);
  std::vector<uint8_t> block(1024 + 16, 0xEE);
  DriverRequest r = Blocks(fn::kRead, 0, 0, 1, block.data());
  ASSERT_FALSE(r.carry);
  EXPECT_EQ(block[1023], 0x00);  // a whole 1024-byte block, cleared by the format
  EXPECT_EQ(block[1024], 0xEE);
  r = Call(Request(fn::kUnitInfo, 0));
  EXPECT_EQ(r.ax, 1024);
  // The medium keeps its size of 2048 * 512 bytes, which makes 1024 larger blocks, the last being
  // 1023.
  EXPECT_EQ(r.dx, 1023);
}

TEST_F(DriverCalls, ControlFormatLockAndUnknownFunctions) {
  DriverRequest r = Request(fn::kControl, 0);
  r.bx = 9;
  EXPECT_FALSE(Call(r).carry);
  // The request still has its function and signature, because Call worked on a copy.
  r.bx = 5;
  EXPECT_EQ(Call(r).al(), err::kInvalidCommand);
  r = Request(fn::kFormat, 0);
  r.cx = 1;
  EXPECT_FALSE(Call(r).carry);
  r = Request(fn::kLock, 0);
  r.cx = 1;
  EXPECT_FALSE(Call(r).carry);
  EXPECT_EQ(Call(Request(fn::kRewind, 0)).al(), err::kInvalidCommand);  // not a tape
  EXPECT_EQ(Call(Request(0x42, 0)).al(), err::kInvalidCommand);
}

TEST_F(DriverCalls, LogHasOneLinePerCall) {
  std::vector<uint8_t> data(512);
  Blocks(fn::kRead, 0, 100, 1, data.data());
  Pass(0x00, Cdb10(0x2F, 0, 16), nullptr, 16);
  // The machine is shut down before the log is read, so the file is complete.
  rig_.PowerOff();
  std::istringstream log(rig_.ReadFile("driver.log"));
  std::vector<std::string> lines;
  for (std::string line; std::getline(log, line);) lines.push_back(line);
  // One line for the driver's start and one for each of the two calls.
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_NE(lines[0].find("driver started"), std::string::npos);
  EXPECT_EQ(lines[1],
            "02h 0.0.0 cdb 28 00 00 00 00 64 00 00 01 00 len 512 -> error 0Ch sense 03/11/00");
  // The length is 0 although CX was 16, because the log shows the data phase and VERIFY has none.
  EXPECT_EQ(lines[2], "FFh 0.0.0 cdb 2F 00 00 00 00 00 00 00 10 00 len 0 -> ok");
}

// CH and DX hold 24 bits, but the last block is 16777299, or 0x1000053. Cutting off the top bits
// would answer block 83, so the driver must stop at 0xFFFFFF.
TEST(LargeUnit, LastBlockIsCappedAtFFFFFFhWhileReadCapacityTellsAll) {
  zamtest::TestMachine rig("[unit 0.0]\ntype = disk\nimage = big.img\nblocks = 16777300\n");
  DriverRequest r = Request(fn::kUnitInfo, 0);
  CallDriver(rig.machine(), r);
  ASSERT_FALSE(r.carry);
  EXPECT_EQ(r.ch(), 0xFF);
  EXPECT_EQ(r.dx, 0xFFFF);
  std::vector<uint8_t> cap(8);
  const std::vector<uint8_t> cdb = {0x25, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  r = Request(fn::kPassThrough, 0);
  r.ds_di = cdb.data();
  r.dx = 10;
  r.es_bx = cap.data();
  r.cx = 8;
  CallDriver(rig.machine(), r);
  ASSERT_FALSE(r.carry);
  EXPECT_EQ(scsi::GetBe32(cap.data()), 16777299u);
}

// A drive that sends no block descriptor: function 05h falls back to READ CAPACITY, and must
// still answer the medium's true last block, not the figure the drive model shows programs.
TEST(LargeUnit, ConfiguredReadCapacityIsForProgramsOnly) {
  zamtest::TestMachine rig(
      "[unit 0.0]\ntype = mo\nimage = mo.img\nmo_kind = S\nread_capacity = 99999\n");
  // The image has to exist beforehand, as a magneto-optical drive does not create one. Its 64
  // blocks make 63 the true last block.
  rig.CreateImage("mo.img", 64 * 512);
  DriverRequest r = Request(fn::kUnitInfo, 0);
  CallDriver(rig.machine(), r);
  ASSERT_FALSE(r.carry);
  EXPECT_EQ((uint32_t{r.ch()} << 16) | r.dx, 63u);
  std::vector<uint8_t> cap(8);
  const std::vector<uint8_t> cdb = {0x25, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  r = Request(fn::kPassThrough, 0);
  r.ds_di = cdb.data();
  r.dx = 10;
  r.es_bx = cap.data();
  r.cx = 8;
  CallDriver(rig.machine(), r);
  ASSERT_FALSE(r.carry);
  EXPECT_EQ(scsi::GetBe32(cap.data()), 99999u);
}

// An image whose mode gives no write permission is write-protected, also for a process running as
// root (which open() would let write it), as DOS files of that mode are read-only.
TEST(ReadOnlyImage, IsWriteProtectedWhateverTheUser) {
  zamtest::TestMachine rig("[unit 0.0]\ntype = disk\nimage = ro.img\nblocks = 64\n");
  rig.CreateImage("ro.img", 64 * 512);
  ::chmod(rig.Path("ro.img").c_str(), 0444);
  // Neither all zeros nor a plain default, so a write that got through would show in the image and
  // a read that did nothing would show in the buffer.
  std::vector<uint8_t> block(512, 0x5A);
  DriverRequest r = Request(fn::kWrite, 0);
  r.cx = 1;
  r.es_bx = block.data();
  CallDriver(rig.machine(), r);
  EXPECT_TRUE(r.carry);
  EXPECT_EQ(r.al(), err::kWriteProtect);
  r = Request(fn::kRead, 0);
  r.cx = 1;
  r.es_bx = block.data();
  CallDriver(rig.machine(), r);
  EXPECT_FALSE(r.carry);
  EXPECT_EQ(block[0], 0);
  rig.PowerOff();
  // Comparing inside EXPECT_TRUE keeps a failure from printing two strings of 32768 bytes.
  EXPECT_TRUE(rig.ReadFile("ro.img") == std::string(64 * 512, '\0'));
}

TEST(DriverAbsent, PresenceLeavesDiAndOtherCallsFail) {
  zamtest::TestMachine rig(
      "[driver]\npresent = no\n[unit 0.0]\ntype = disk\nimage = d.img\n"
      "blocks = 64\n");
  DriverRequest r = Request(fn::kPresent);
  CallDriver(rig.machine(), r);
  // DI keeps the 0 of a new request instead of the signature, which is how a program learns that
  // no driver is there.
  EXPECT_EQ(r.di, 0);
  r = Request(fn::kUnitInfo, 0);
  CallDriver(rig.machine(), r);
  EXPECT_TRUE(r.carry);
  EXPECT_EQ(r.al(), err::kUnitNotDetected);
}

TEST(DriverRefusals, MorvUnlockAndEjectFailWithGeneralFailure) {
  zamtest::TestMachine rig(
      "[unit 0.0]\ntype = mo\nimage = mo.img\nblocks = 64\nrefuse = MORV, UNLOCK, EJECT, FORMAT "
      "UNIT\n");
  rig.CreateImage("mo.img", 64 * 512);
  // Builds a new request for each call, so no register of an earlier answer reaches the next one.
  auto call = [&](uint8_t function, uint8_t bl, uint8_t cl) {
    DriverRequest r = Request(function, 0);
    r.bx = bl;
    r.cx = cl;
    CallDriver(rig.machine(), r);
    return r;
  };
  EXPECT_EQ(call(fn::kFormat, 0, 0).al(), err::kGeneralFailure);
  EXPECT_EQ(call(fn::kLock, 0, 0).al(), err::kGeneralFailure);
  EXPECT_EQ(call(fn::kControl, 6, 0).al(), err::kGeneralFailure);
  // A control function outside the refused ones still works, so the refusals do not disable the
  // whole unit.
  EXPECT_FALSE(call(fn::kControl, 12, 0).carry);
}

}  // namespace
}  // namespace zambios::testing
