// The tape drive through the driver's register interface: SIMH framing, filemarks, blank
// check, early warning, end of medium, write protect, no cartridge and the CL counts.
#include "zambios/tape_unit.h"

#include <algorithm>
#include <fstream>

#include "tests/zambios/unit_rig.h"
#include "zambios/driver.h"

namespace zambios::testing {
namespace {

class TapeDrive : public ::testing::Test {
 protected:
  void Start(UnitConfig u) {
    DriverConfig config;
    config.units.push_back(u);
    driver_ = std::make_unique<HostAdapterDriver>(config);
  }
  void SetUp() override {
    { std::ofstream(folder_ / "t.tap"); }  // a blank cartridge
    Start(TapeConfig(folder_ / "t.tap"));
  }
  DriverRequest Call(uint8_t function, uint16_t cx = 0, uint16_t bx = 0, void* buffer = nullptr) {
    DriverRequest r;
    r.si = kSignature;
    r.ax = static_cast<uint16_t>(function << 8);  // unit 0.0
    r.cx = cx;
    r.bx = bx;
    r.es_bx = buffer;
    driver_->Call(r);
    return r;
  }
  // "ok" or the error code and CL.
  std::string Result(const DriverRequest& r) {
    if (!r.carry) return "ok";
    char buf[24];
    std::snprintf(buf, sizeof(buf), "%02Xh CL=%u", r.al(), r.cl());
    return buf;
  }
  std::string Write(uint16_t blocks, uint8_t fill = 0x5A) {
    std::vector<uint8_t> data(blocks * 512u, fill);
    return Result(Call(fn::kWrite, blocks, 0, data.data()));
  }
  std::string Read(uint16_t blocks, std::vector<uint8_t>* out = nullptr) {
    std::vector<uint8_t> data(blocks * 512u, 0);
    const std::string r = Result(Call(fn::kRead, blocks, 0, data.data()));
    if (out) *out = data;
    return r;
  }
  uint64_t TapeBytes() { return std::filesystem::file_size(folder_ / "t.tap"); }

  TempFolder folder_;
  std::unique_ptr<HostAdapterDriver> driver_;
};

TEST_F(TapeDrive, RecordsAreFramedAsSimhTapes) {
  ASSERT_EQ(Write(2, 0x11), "ok");
  ASSERT_EQ(Result(Call(fn::kWriteFilemarks, 1)), "ok");
  driver_->Shutdown();
  std::ifstream in(folder_ / "t.tap", std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
  ASSERT_EQ(bytes.size(), 2u * (4 + 512 + 4) + 4);
  const std::vector<uint8_t> length = {0x00, 0x02, 0x00, 0x00};
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 4), length);
  EXPECT_EQ(bytes[4], 0x11);
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 516, bytes.begin() + 520), length);
  EXPECT_EQ(std::vector<uint8_t>(bytes.end() - 4, bytes.end()), std::vector<uint8_t>(4, 0));
}

// A record of an odd length is padded with one zero byte, whatever a record before it held.
TEST_F(TapeDrive, OddRecordsArePaddedWithZero) {
  ASSERT_EQ(Write(2, 0xFF), "ok");
  ASSERT_EQ(Result(Call(fn::kSetBlockSize, 0, 511)), "ok");
  ASSERT_EQ(Write(2, 0x11), "ok");
  driver_->Shutdown();
  std::ifstream in(folder_ / "t.tap", std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
  ASSERT_EQ(bytes.size(), 4u * 520);
  for (size_t record : {2u, 3u}) {
    const size_t at = record * 520;
    EXPECT_EQ(bytes[at], 0xFF) << record;  // 511, little-endian
    EXPECT_EQ(bytes[at + 1], 0x01) << record;
    EXPECT_EQ(bytes[at + 4 + 510], 0x11) << record;
    EXPECT_EQ(bytes[at + 4 + 511], 0x00) << record;
    EXPECT_EQ(bytes[at + 516], 0xFF) << record;
  }
}

TEST_F(TapeDrive, FilemarkAndBlankCheckGiveTheResidueInCl) {
  ASSERT_EQ(Write(3, 0x33), "ok");
  ASSERT_EQ(Result(Call(fn::kWriteFilemarks, 1)), "ok");
  ASSERT_EQ(Write(2), "ok");
  ASSERT_EQ(Result(Call(fn::kRewind)), "ok");
  std::vector<uint8_t> data;
  EXPECT_EQ(Read(5, &data), "05h CL=2");  // three blocks, then the mark
  EXPECT_EQ(data[3 * 512 - 1], 0x33);
  EXPECT_EQ(data[3 * 512], 0x00);
  EXPECT_EQ(Read(5), "08h CL=3");  // two blocks, then the end of data
  EXPECT_EQ(Read(1), "08h CL=1");  // the position stays at the end
  EXPECT_EQ(Write(1), "ok");       // and a write goes on from there
}

TEST_F(TapeDrive, WriteCutsOffWhatLayBehind) {
  ASSERT_EQ(Write(4), "ok");
  ASSERT_EQ(Result(Call(fn::kRewind)), "ok");
  ASSERT_EQ(Write(1), "ok");
  EXPECT_EQ(TapeBytes(), 520u);
  ASSERT_EQ(Result(Call(fn::kRewind)), "ok");
  EXPECT_EQ(Read(2), "08h CL=1");
  // A filemark cuts off the same way.
  ASSERT_EQ(Write(3), "ok");
  ASSERT_EQ(Result(Call(fn::kRewind)), "ok");
  ASSERT_EQ(Read(1), "ok");
  ASSERT_EQ(Result(Call(fn::kWriteFilemarks, 1)), "ok");
  EXPECT_EQ(TapeBytes(), 520u + 4);
}

// Past the first megabyte, appends run over end-of-medium bytes written ahead of them in
// steps of 256 KB; the tape reads as if they were not there, and they go when the image closes.
TEST_F(TapeDrive, LongAppendsGoOverAPadThatGoesWhenTheImageCloses) {
  UnitConfig u = TapeConfig(folder_ / "t.tap");
  u.tape_capacity = 100000;
  Start(u);
  constexpr int kWrites = 40;  // 40 x 60 records of 520 bytes: 1,248,000 bytes
  for (int i = 0; i < kWrites; ++i) ASSERT_EQ(Write(60, static_cast<uint8_t>(i)), "ok");
  const uint64_t data_bytes = kWrites * 60u * 520;
  ASSERT_EQ(TapeBytes(), 5u * 256 * 1024);
  {
    std::ifstream in(folder_ / "t.tap", std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    EXPECT_TRUE(std::all_of(bytes.begin() + static_cast<long>(data_bytes), bytes.end(),
                            [](uint8_t b) { return b == 0xFF; }));
  }
  ASSERT_EQ(Result(Call(fn::kRewind)), "ok");
  std::vector<uint8_t> data;
  for (int i = 0; i < kWrites; ++i) {
    ASSERT_EQ(Read(60, &data), "ok") << i;
    ASSERT_EQ(data[60 * 512 - 1], i) << i;
  }
  EXPECT_EQ(Read(1), "08h CL=1");
  ASSERT_EQ(Write(1), "ok");
  driver_->Shutdown();
  EXPECT_EQ(TapeBytes(), data_bytes + 520);
}

// A program killed while it wrote over the pad leaves the records it finished, one cut short
// and the rest of the pad: the tape reads up to the cut record, and a write there cuts it off.
TEST_F(TapeDrive, ARecordCutShortOverThePadEndsTheData) {
  ASSERT_EQ(Write(3), "ok");
  driver_->Shutdown();
  {
    std::ofstream out(folder_ / "t.tap", std::ios::binary | std::ios::app);
    out << std::string("\x00\x02\x00\x00", 4) << std::string(100, 'w');  // the cut record
    out << std::string(8192, '\xFF');
  }
  Start(TapeConfig(folder_ / "t.tap"));
  ASSERT_EQ(Result(Call(fn::kRewind)), "ok");
  EXPECT_EQ(Read(5), "08h CL=2");
  ASSERT_EQ(Write(1), "ok");
  driver_->Shutdown();
  EXPECT_EQ(TapeBytes(), 4u * 520);
}

// The end of the data is known from the image itself: on a cartridge that holds records when
// it is loaded, and on one put in its place under the loaded drive.
TEST_F(TapeDrive, WriteCutsOffRecordsThatWereOnTheCartridgeWhenLoaded) {
  ASSERT_EQ(Write(4), "ok");
  driver_->Shutdown();
  std::filesystem::copy_file(folder_ / "t.tap", folder_ / "full.tap");
  Start(TapeConfig(folder_ / "t.tap"));
  ASSERT_EQ(Result(Call(fn::kRewind)), "ok");
  ASSERT_EQ(Write(1), "ok");
  EXPECT_EQ(TapeBytes(), 520u);

  std::filesystem::rename(folder_ / "full.tap", folder_ / "t.tap");
  EXPECT_EQ(Result(Call(fn::kRewind)), "04h CL=0");  // the new cartridge is reported once
  ASSERT_EQ(Result(Call(fn::kRewind)), "ok");
  ASSERT_EQ(Write(2), "ok");
  EXPECT_EQ(TapeBytes(), 2u * 520);
}

// A command the driver marks as continuing its call trusts the look of the good command just
// before it; a medium replaced in between is reported by the next command, once. Any other
// command before it (or a failed look) leaves the mark without effect.
TEST(TapeUnitMedium, OnlyACommandRightBehindAGoodLookSkipsItsOwn) {
  TempFolder folder;
  const auto replace = [&folder] {
    { std::ofstream(folder / "new.tap"); }
    std::filesystem::rename(folder / "new.tap", folder / "t.tap");
  };
  { std::ofstream(folder / "t.tap"); }
  TapeUnit unit(TapeConfig(folder / "t.tap"), NoLog());
  Settle(unit);
  std::vector<uint8_t> block(512, 0x42);
  const auto run = [&unit, &block](std::vector<uint8_t> cdb, bool continues) {
    ScsiCommand c;
    c.cdb = cdb;
    c.data = block.data();
    c.data_capacity = block.size();
    c.origin = Origin::kDriverFunction;
    c.continues_call = continues;
    return Outcome(unit.Execute(c));
  };
  const std::vector<uint8_t> tur = {0x00, 0, 0, 0, 0, 0};
  const std::vector<uint8_t> write = {0x0A, 0x01, 0, 0, 1, 0};
  const std::vector<uint8_t> inquiry = {0x12, 0, 0, 0, 36, 0};

  ASSERT_EQ(run(tur, false), "good");
  replace();
  EXPECT_EQ(run(write, true), "good");  // still the medium the look found
  EXPECT_EQ(run(tur, true), "6/28/00");
  EXPECT_EQ(run(tur, false), "good");

  run(inquiry, false);  // looks at no medium
  replace();
  EXPECT_EQ(run(tur, true), "6/28/00");

  std::filesystem::remove(folder / "t.tap");
  EXPECT_EQ(run(tur, false), "6/28/00");
  EXPECT_EQ(run(tur, true), "2/3A/00");
  EXPECT_EQ(run(tur, true), "2/3A/00");
}

TEST_F(TapeDrive, EarlyWarningThenEndOfMedium) {
  // capacity 100 records, early warning 10 before the end
  ASSERT_EQ(Write(89), "ok");
  EXPECT_EQ(Write(2), "87h CL=0");   // written, with the warning
  EXPECT_EQ(Write(20), "07h CL=9");  // nine fit
  EXPECT_EQ(TapeBytes(), 100u * 520);
  EXPECT_EQ(Result(Call(fn::kWriteFilemarks, 1)), "07h CL=0");
}

TEST_F(TapeDrive, EraseAndRetensionEndAtTheBeginning) {
  ASSERT_EQ(Write(3), "ok");
  ASSERT_EQ(Result(Call(fn::kErase)), "ok");
  EXPECT_EQ(TapeBytes(), 0u);
  EXPECT_EQ(Read(1), "08h CL=1");
  ASSERT_EQ(Write(2), "ok");
  ASSERT_EQ(Result(Call(fn::kRetension, 3)), "ok");
  EXPECT_EQ(Read(2), "ok");
}

TEST_F(TapeDrive, UnitInformationBlockSizeAndControl) {
  DriverRequest info = Call(fn::kUnitInfo);
  ASSERT_FALSE(info.carry);
  EXPECT_EQ(info.ax, 512);
  EXPECT_EQ(info.bl(), devtype::kTape);
  EXPECT_EQ((uint32_t{info.ch()} << 16) | info.dx, 99u);
  EXPECT_EQ(Result(Call(fn::kSetBlockSize, 0, 1024)), "ok");
  EXPECT_EQ(Call(fn::kUnitInfo).ax, 1024);
  EXPECT_EQ(Result(Call(fn::kSetBlockSize, 0, 0)), "0Ch CL=0");
  EXPECT_EQ(Result(Call(fn::kControl, 0, 0x42)), "ok");  // any code: a ready check
  EXPECT_EQ(Result(Call(fn::kFormat)), "03h CL=0");      // no such thing on a tape
}

// A cartridge put in while the program runs: the unit information takes the change, and once
// the tape is rewound the transfers work (with DX holding whatever the caller left there).
TEST_F(TapeDrive, CartridgeInsertedThenRewoundTakesWrites) {
  Start(TapeConfig(folder_ / "later.tap"));
  EXPECT_EQ(Result(Call(fn::kUnitInfo)), "09h CL=0");
  { std::ofstream(folder_ / "later.tap"); }
  ASSERT_EQ(Result(Call(fn::kUnitInfo)), "ok");
  ASSERT_EQ(Result(Call(fn::kSetBlockSize, 0, 0x200)), "ok");
  ASSERT_EQ(Result(Call(fn::kRewind)), "ok");
  std::vector<uint8_t> data(2 * 512, 0x6B);
  DriverRequest r;
  r.si = kSignature;
  r.ax = fn::kWrite << 8;
  r.cx = 2;
  r.dx = 0x1234;  // CH:DX means nothing to a tape
  r.es_bx = data.data();
  driver_->Call(r);
  EXPECT_EQ(Result(r), "ok");
  EXPECT_EQ(std::filesystem::file_size(folder_ / "later.tap"), 2u * 520);
}

// A tape longer than the 24-bit block count of the mode data: still a tape with its block
// size, the last block capped at FFFFFFh.
TEST_F(TapeDrive, LongTapeAnswersCappedUnitInformation) {
  UnitConfig u = TapeConfig(folder_ / "t.tap");
  u.tape_capacity = 20000000;
  Start(u);
  const DriverRequest info = Call(fn::kUnitInfo);
  ASSERT_EQ(Result(info), "ok");
  EXPECT_EQ(info.ax, 512);
  EXPECT_EQ(info.bl(), devtype::kTape);
  EXPECT_EQ((uint32_t{info.ch()} << 16) | info.dx, 0xFFFFFFu);
}

TEST_F(TapeDrive, WriteProtectAndNoCartridge) {
  UnitConfig wp = TapeConfig(folder_ / "t.tap");
  wp.write_protect = true;
  Start(wp);
  EXPECT_EQ(Write(1), "01h CL=0");
  EXPECT_EQ(Result(Call(fn::kWriteFilemarks, 1)), "01h CL=0");
  EXPECT_EQ(Result(Call(fn::kErase)), "01h CL=0");
  EXPECT_EQ(Read(1), "08h CL=1");

  Start(TapeConfig(folder_ / "none.tap"));
  EXPECT_EQ(Result(Call(fn::kControl)), "09h CL=0");
  EXPECT_EQ(Read(1), "09h CL=0");
  EXPECT_EQ(Result(Call(fn::kRewind)), "09h CL=0");
  EXPECT_EQ(Call(fn::kUnitInfo, 0, 1).carry, false);  // the drive is there
  EXPECT_EQ(Result(Call(fn::kUnitInfo)), "09h CL=0");
  // A cartridge put in is one medium change, then the drive is ready.
  { std::ofstream(folder_ / "none.tap"); }
  EXPECT_EQ(Result(Call(fn::kControl)), "ok");
}

}  // namespace
}  // namespace zambios::testing
