// CDB-level behaviour of the emulated direct-access drive: each command and each error.
#include <fstream>

#include "tests/zambios/unit_rig.h"

namespace zambios::testing {
namespace {

// Gives each test a new, settled drive of 1024 blocks of 512 bytes in its own folder. Blocks 100
// and 200 to 202 fail when read or verified, and block 300 fails when written, so tests that need
// working blocks must keep clear of these. The folder is declared before the drive, so the drive
// is destroyed first, while its folder still exists.
class DiskCommands : public ::testing::Test {
 protected:
  DiskCommands() {
    UnitConfig u = DiskConfig(folder_ / "disk.img", 1024);
    u.bad.Add(100, 100);
    u.bad.Add(200, 202);
    u.bad_write.Add(300, 300);
    // The drive is built here and not in an initializer list, because the bad ranges have to be in
    // the configuration first.
    unit_ = std::make_unique<DiskUnit>(u, NoLog());
    Settle(*unit_);
  }
  TempFolder folder_;
  std::unique_ptr<DiskUnit> unit_;
};

// One row of the table: the command, the size of its buffer, and what must come back. A buffer
// size of 0 passes a null pointer. The information field is 64 bits wide so that -1 stays apart
// from every 32-bit block address.
struct Case {
  const char* what;
  std::vector<uint8_t> cdb;
  size_t buffer;
  std::string outcome;
  int64_t information;  // -1: not valid
  size_t transferred;
};

// All rows run in order on one drive, so a write in one row is seen by later ones. A read that
// starts at 99 for two blocks moves block 99 and names block 100, hence 512 bytes, while the
// failing write at 299 reports nothing moved. The overflow row matters because 0xFFFFFFFF + 2
// wraps to 1 in 32 bits and would then look like a range inside the drive.
TEST_F(DiskCommands, TableOfCommandsAndErrors) {
  const Case cases[] = {
      {"test unit ready", {0, 0, 0, 0, 0, 0}, 0, "good", -1, 0},
      {"unknown opcode", {0xC5, 0, 0, 0, 0, 0}, 0, "5/20/00", -1, 0},
      {"read of 0 blocks beyond the end", Cdb10(0x28, 5000, 0), 0, "good", -1, 0},
      {"read the last block", Cdb10(0x28, 1023, 1), 512, "good", -1, 512},
      {"read past the end", Cdb10(0x28, 1023, 2), 1024, "5/21/00", -1, 0},
      {"block address + length overflows", Cdb10(0x28, 0xFFFFFFFF, 2), 1024, "5/21/00", -1, 0},
      {"read into a bad block", Cdb10(0x28, 99, 2), 1024, "3/11/00", 100, 512},
      {"verify over bad blocks", Cdb10(0x2F, 190, 20), 0, "3/11/00", 200, 0},
      {"verify 112 good blocks moves nothing", Cdb10(0x2F, 400, 112), 0, "good", -1, 0},
      {"verify past the end", Cdb10(0x2F, 1000, 112), 0, "5/21/00", -1, 0},
      {"write onto a bad-write block", Cdb10(0x2A, 299, 2), 1024, "3/03/00", 300, 0},
      {"write of a good block", Cdb10(0x2A, 5, 1), 512, "good", -1, 512},
      {"read longer than the buffer", Cdb10(0x28, 0, 8), 512, "overrun", -1, 0},
      {"write longer than the buffer", Cdb10(0x2A, 0, 2), 1000, "overrun", -1, 0},
      {"read(6) of 0 means 256 blocks", {0x08, 0, 0x02, 0, 0, 0}, 256 * 512, "good", -1, 256 * 512},
      {"read(6) of 0 into a small buffer", {0x08, 0, 0, 0, 0, 0}, 512, "overrun", -1, 0},
      {"write(6)", {0x0A, 0, 0, 7, 1, 0}, 512, "good", -1, 512},
      {"inquiry asks for vital product data", {0x12, 1, 0, 0, 36, 0}, 36, "5/24/00", -1, 0},
      {"inquiry", {0x12, 0, 0, 0, 36, 0}, 36, "good", -1, 36},
      {"inquiry with a short allocation", {0x12, 0, 0, 0, 5, 0}, 36, "good", -1, 5},
      {"mode sense of a page the drive lacks", {0x1A, 0, 0x0A, 0, 36, 0}, 36, "5/24/00", -1, 0},
      {"read capacity", {0x25, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 8, "good", -1, 8},
      {"capacity at a block, no PMI", {0x25, 0, 0, 0, 0, 9, 0, 0, 0, 0}, 8, "5/24/00", -1, 0},
      {"capacity at a block with PMI", {0x25, 0, 0, 0, 0, 9, 0, 0, 1, 0}, 8, "good", -1, 8},
      {"request sense with nothing waiting", {0x03, 0, 0, 0, 18, 0}, 18, "good", -1, 18},
  };
  for (const Case& c : cases) {
    // Puts the row's name into each failure message, since all rows share the same checks.
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> buffer(c.buffer, 0);
    const ScsiResult r = Exec(*unit_, c.cdb, c.buffer ? &buffer : nullptr);
    EXPECT_EQ(Outcome(r), c.outcome);
    EXPECT_EQ(r.transferred, c.transferred);
    if (c.information >= 0) {
      EXPECT_TRUE(r.info_valid());
      EXPECT_EQ(r.information(), static_cast<uint32_t>(c.information));
    } else if (!r.good() && r.host == HostStatus::kOk) {
      // A SCSI error without a block to name must leave the information bytes marked as not valid.
      // Rows that end with another host status, and good ones, are not checked for this.
      EXPECT_FALSE(r.info_valid());
    }
  }
}

// The same INQUIRY as in the table, looked at byte by byte. The command sets bit 0 of CDB byte 1,
// and the sense must lead back to exactly that bit.
TEST_F(DiskCommands, SenseKeySpecificBytesPointAtTheBadField) {
  const ScsiResult r = Exec(*unit_, {0x12, 1, 0, 0, 36, 0});
  EXPECT_EQ(r.sense[0], 0x70);
  // Ten bytes follow byte 7, which makes 18 bytes of sense in all.
  EXPECT_EQ(r.sense[7], 0x0A);
  EXPECT_EQ(r.sense[15], 0x80 | 0x40 | 0x08 | 0);  // SKSV, in the CDB, bit 0 named
  // Bytes 16 and 17 form a big-endian field pointer, here 1 for CDB byte 1.
  EXPECT_EQ(r.sense[16], 0);
  EXPECT_EQ(r.sense[17], 1);
}

TEST_F(DiskCommands, WrittenDataReachesTheImageAndReadsBack) {
  std::vector<uint8_t> out(1024);
  for (size_t i = 0; i < out.size(); ++i) out[i] = static_cast<uint8_t>(i * 7);
  ASSERT_TRUE(Exec(*unit_, Cdb10(0x2A, 10, 2), &out).good());
  std::vector<uint8_t> in(1024, 0);
  ASSERT_TRUE(Exec(*unit_, Cdb10(0x28, 10, 2), &in).good());
  EXPECT_EQ(in, out);
  // The drive lets go of the image before the test opens the file on its own.
  unit_->Close();
  std::ifstream image(folder_ / "disk.img", std::ios::binary);
  // The image has no header, so block 10 begins at byte 10 * 512 = 5120.
  image.seekg(10 * 512);
  std::vector<uint8_t> raw(1024);
  image.read(reinterpret_cast<char*>(raw.data()), 1024);
  EXPECT_EQ(raw, out);
}

TEST_F(DiskCommands, InquiryAndCapacityAnswers) {
  std::vector<uint8_t> inq(36);
  ASSERT_TRUE(Exec(*unit_, {0x12, 0, 0, 0, 36, 0}, &inq).good());
  EXPECT_EQ(inq[0], 0x00);
  EXPECT_EQ(inq[1], 0x00);  // not removable
  // The 28 characters are fixed columns padded with spaces: 8 for the vendor, 16 for the product
  // and 4 for the revision.
  EXPECT_EQ(std::string(inq.begin() + 8, inq.begin() + 36), "ZAMSIM  VIRTUAL DISK    1.00");
  std::vector<uint8_t> cap(8);
  ASSERT_TRUE(Exec(*unit_, {0x25, 0, 0, 0, 0, 0, 0, 0, 0, 0}, &cap).good());
  // READ CAPACITY gives the address of the last block, not the number of blocks, so 1024 blocks
  // answer 1023.
  EXPECT_EQ(scsi::GetBe32(cap.data()), 1023u);
  EXPECT_EQ(scsi::GetBe32(cap.data() + 4), 512u);
}

// VERIFY with BytChk compares the medium with the buffer: equal is good, the first differing
// block is a miscompare naming it, and the compare needs the whole range in the buffer.
TEST_F(DiskCommands, VerifyWithByteCheckComparesTheBuffer) {
  std::vector<uint8_t> data(4 * 512, 0x5C);
  ASSERT_TRUE(Exec(*unit_, Cdb10(0x2A, 20, 4), &data).good());
  // The flag 0x02 is the BytChk bit in CDB byte 1; without it VERIFY uses no buffer, as the
  // table's rows show.
  EXPECT_EQ(Outcome(Exec(*unit_, Cdb10(0x2F, 20, 4, 0x02), &data)), "good");
  // Changes one byte in the third block of the buffer. The medium keeps the old data, so the
  // miscompare must name 20 + 2 = 22.
  data[2 * 512 + 7] ^= 0xFF;
  const ScsiResult r = Exec(*unit_, Cdb10(0x2F, 20, 4, 0x02), &data);
  EXPECT_EQ(Outcome(r), "E/1D/00");
  EXPECT_EQ(r.information(), 22u);
  std::vector<uint8_t> short_buffer(3 * 512);
  // Four blocks need 2048 bytes and the buffer has 1536, so the command ends as an overrun and not
  // as a partial compare.
  EXPECT_EQ(Outcome(Exec(*unit_, Cdb10(0x2F, 20, 4, 0x02), &short_buffer)), "overrun");
}

// Sets three configuration switches on one drive of 64 blocks. They must act apart from each
// other: write protection stops commands that change the medium, the configured capacity is
// reported as it stands, and a refused opcode is turned away as unknown.
TEST(DiskUnitConfigured, WriteProtectReadCapacityAndRefusals) {
  TempFolder folder;
  UnitConfig u = DiskConfig(folder / "wp.img", 64);
  u.write_protect = true;
  u.read_capacity = 99999;
  u.refuse.opcodes.insert(0x04);
  DiskUnit unit(u, NoLog());
  Settle(unit);
  std::vector<uint8_t> block(512);
  EXPECT_EQ(Outcome(Exec(unit, Cdb10(0x2A, 0, 1), &block)), "7/27/00");
  EXPECT_EQ(Outcome(Exec(unit, {0x07, 0, 0, 0, 0, 0}, &block)), "7/27/00");
  std::vector<uint8_t> cap(8);
  ASSERT_TRUE(Exec(unit, {0x25, 0, 0, 0, 0, 0, 0, 0, 0, 0}, &cap).good());
  EXPECT_EQ(scsi::GetBe32(cap.data()), 99999u);
  // Refused by name on the pass-through; the driver's own format is another matter.
  EXPECT_EQ(Outcome(Exec(unit, {0x04, 0, 0, 0, 0, 0})), "5/20/00");
  // With the driver's origin the refusal of opcode 0x04 is passed over, and the command gets as
  // far as the write protection. The different error is the proof.
  EXPECT_EQ(Outcome(Exec(unit, {0x04, 0, 0, 0, 0, 0}, nullptr, Origin::kDriverFormat)), "7/27/00");
  std::vector<uint8_t> mode(12);
  ASSERT_TRUE(Exec(unit, {0x1A, 0, 0, 0, 12, 0}, &mode).good());
  // Byte 2 of the mode header holds the write-protect flag in bit 7.
  EXPECT_EQ(mode[2] & 0x80, 0x80);  // write protect in the mode header
}

TEST(DiskUnitMedium, UnitAttentionOnceAfterPowerOnAndImageCreatedOnFirstUse) {
  TempFolder folder;
  // This drive is deliberately not settled, since the test is about the attention that waits after
  // power-on.
  DiskUnit unit(DiskConfig(folder / "d.img", 16), NoLog());
  // INQUIRY and REQUEST SENSE pass; the next command gets the power-on attention once.
  std::vector<uint8_t> inq(36);
  EXPECT_EQ(Outcome(Exec(unit, {0x12, 0, 0, 0, 36, 0}, &inq)), "good");
  EXPECT_EQ(Outcome(Exec(unit, {0, 0, 0, 0, 0, 0})), "6/29/00");
  EXPECT_EQ(Outcome(Exec(unit, {0, 0, 0, 0, 0, 0})), "good");
  EXPECT_TRUE(std::filesystem::exists(folder / "d.img"));  // created sparse on first use
  EXPECT_EQ(std::filesystem::file_size(folder / "d.img"), 16u * 512);
}

// The image cut short under an open drive (advisory locks do not stop that): the blocks past
// its end read as a medium error naming the first missing block, as a drive reads its medium.
TEST(DiskUnitMedium, ImageCutShortUnderTheDriveIsAMediumError) {
  TempFolder folder;
  DiskUnit unit(DiskConfig(folder / "d.img", 64), NoLog());
  Settle(unit);
  // Makes the drive ready on the full image before the file is cut, so the loss happens under a
  // drive in use.
  ASSERT_EQ(Outcome(Exec(unit, {0, 0, 0, 0, 0, 0})), "good");
  // Blocks 0 to 9 are left. The commands below cover 8 to 11, so 10 is the first block they miss.
  std::filesystem::resize_file(folder / "d.img", 10 * 512);
  std::vector<uint8_t> data(4 * 512);
  // VERIFY moves no data and READ does, yet both must report the same block.
  for (uint8_t op : {0x2F, 0x28}) {
    SCOPED_TRACE(op);
    const ScsiResult r = Exec(unit, Cdb10(op, 8, 4), &data);
    EXPECT_EQ(Outcome(r), "3/11/00");
    EXPECT_TRUE(r.info_valid());
    EXPECT_EQ(r.information(), 10u);
  }
}

// A magneto-optical drive without a medium: it answers INQUIRY as itself, every medium
// command is not ready with no medium, and the drive creates no image.
TEST(DiskUnitMedium, RemovableDriveWithoutMediumAnswersNoMedium) {
  TempFolder folder;
  UnitConfig u = DiskConfig(folder / "mo.img", 64);
  // The type alone makes the difference: a disk creates its absent image, while this drive treats
  // the absent file as no medium.
  u.type = DeviceType::kMo;
  DiskUnit unit(u, NoLog());
  Settle(unit);
  std::vector<uint8_t> inq(36);
  ASSERT_TRUE(Exec(unit, {0x12, 0, 0, 0, 36, 0}, &inq).good());
  EXPECT_EQ(inq[0], 0x07);  // optical memory
  EXPECT_EQ(inq[1], 0x80);  // removable
  std::vector<uint8_t> data(512);
  const std::vector<uint8_t> cdbs[] = {{0, 0, 0, 0, 0, 0},
                                       Cdb10(0x28, 0, 1),
                                       Cdb10(0x2A, 0, 1),
                                       {0x1A, 0, 0x3F, 0, 255, 0},
                                       {0x25, 0, 0, 0, 0, 0, 0, 0, 0, 0},
                                       {0x04, 0, 0, 0, 0, 0}};
  for (const auto& cdb : cdbs) {
    SCOPED_TRACE(cdb[0]);
    EXPECT_EQ(Outcome(Exec(unit, cdb, &data)), "2/3A/00");
  }
  // Checked after the write and the format, the commands most likely to have created a file.
  EXPECT_FALSE(std::filesystem::exists(folder / "mo.img"));
}

TEST(DiskUnitMedium, SecondProgramOnALockedImageIsNotReady) {
  TempFolder folder;
  // Declared before the second drive because its log callback holds a reference to this list.
  std::vector<std::string> log;
  DiskUnit first(DiskConfig(folder / "d.img", 16), NoLog());
  Settle(first);
  // A good answer shows that the first drive holds the image before the second one tries it.
  ASSERT_EQ(Outcome(Exec(first, {0, 0, 0, 0, 0, 0})), "good");
  DiskUnit second(DiskConfig(folder / "d.img", 16),
                  [&](const std::string& line) { log.push_back(line); });
  Settle(second);
  EXPECT_EQ(Outcome(Exec(second, {0, 0, 0, 0, 0, 0})), "2/04/00");
  ASSERT_FALSE(log.empty());
  EXPECT_NE(log.back().find("in use"), std::string::npos);
  first.Close();
  // The same second drive becomes ready without being rebuilt, so it must try the image again on a
  // later command.
  EXPECT_EQ(Outcome(Exec(second, {0, 0, 0, 0, 0, 0})), "good");  // free again
}

}  // namespace
}  // namespace zambios::testing
