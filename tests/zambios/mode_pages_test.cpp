// MODE SENSE and MODE SELECT of the emulated drives: page lengths, the four page-control
// forms, the block descriptor, saving, strict and lenient selects, and the fallbacks.
#include "tests/zambios/unit_rig.h"
#include "zambios/image_file.h"

namespace zambios::testing {
namespace {

// The form goes into the top two bits of CDB byte 2: 0 current, 1 changeable, 2 default, 3 saved.
// Form 3 of page 01h gives C1h.
std::vector<uint8_t> Sense(DiskUnit& unit, uint8_t form, uint8_t page, uint8_t allocation = 255,
                           std::string* outcome = nullptr) {
  std::vector<uint8_t> data(255, 0);
  const ScsiResult r =
      Exec(unit, {0x1A, 0, static_cast<uint8_t>(form << 6 | page), 0, allocation, 0}, &data);
  if (outcome) *outcome = Outcome(r);
  // Cut to what the unit transferred, so the size of the result is itself something to test.
  data.resize(r.transferred);
  return data;
}

// Bit 4 of CDB byte 1 says that the list is in page format, bit 0 asks for saving. The list goes
// out as given, so callers clear the mode data length in byte 0 themselves.
std::string Select(DiskUnit& unit, std::vector<uint8_t> list, bool save = true) {
  return Outcome(Exec(unit,
                      {0x15, static_cast<uint8_t>(0x10 | (save ? 1 : 0)), 0, 0,
                       static_cast<uint8_t>(list.size()), 0},
                      &list));
}

class ModePages : public ::testing::Test {
 protected:
  void Open(UnitConfig u) {
    // The new unit is built before the assignment destroys the old one. A test that reopens an
    // image therefore resets unit_ first, so that two units never have it open together.
    unit_ = std::make_unique<DiskUnit>(u, NoLog());
    Settle(*unit_);
  }
  void SetUp() override { Open(DiskConfig(folder_ / "d.img", 4096)); }
  // Declared before unit_ and so destroyed after it: the unit closes while its folder still
  // exists.
  TempFolder folder_;
  std::unique_ptr<DiskUnit> unit_;
};

TEST_F(ModePages, PageLengthsOfTheDrivesOfThatTime) {
  const std::pair<uint8_t, uint8_t> lengths[] = {{0x01, 0x06}, {0x02, 0x0A}, {0x03, 0x16},
                                                 {0x04, 0x12}, {0x05, 0x16}, {0x06, 0x02}};
  for (auto [page, length] : lengths) {
    SCOPED_TRACE(page);
    const auto data = Sense(*unit_, 0, page);
    ASSERT_EQ(data.size(), 4u + 8 + 2 + length);
    // Byte 0 counts the bytes behind itself: page 01h answers 4 + 8 + 2 + 6 = 20 bytes and says
    // 19.
    EXPECT_EQ(data[0], data.size() - 1);
    EXPECT_EQ(data[3], 8);
    EXPECT_EQ(data[12], 0x80 | page);  // parameters savable
    EXPECT_EQ(data[13], length);
    EXPECT_EQ(scsi::GetBe24(&data[5]), 4096u);
    EXPECT_EQ(scsi::GetBe24(&data[9]), 512u);
  }
}

TEST_F(ModePages, HeaderLengthIsWholeEvenWhenCut) {
  const auto data = Sense(*unit_, 0, 0x03, 12);
  ASSERT_EQ(data.size(), 12u);
  // The page is 24 bytes with its code and length, so the header says 35 although only 12 bytes
  // were sent. A program can learn the full size from a short read.
  EXPECT_EQ(data[0], 4 + 8 + 24 - 1);
}

TEST_F(ModePages, ChangeableFormShowsMaskAndBlockLength) {
  const auto data = Sense(*unit_, 1, 0x01);
  // In this form a set bit means that the bit may be changed, so all ones is a mask and not a
  // block length.
  EXPECT_EQ(scsi::GetBe24(&data[9]), 0xFFFFFFu);
  EXPECT_EQ(data[14], 0xFF);  // AWRE/ARRE and the flags
  EXPECT_EQ(data[15], 0xFF);  // retry count
}

TEST_F(ModePages, SavedPageSurvivesReopenAndCurrentFollowsIt) {
  auto page1 = Sense(*unit_, 0, 0x01);
  page1[0] = 0;
  // Clears the savable bit, which a drive sets in its answers and which is reserved in a select.
  page1[12] &= 0x3F;
  page1[15] = 3;  // read retry count
  ASSERT_EQ(Select(*unit_, page1), "good");
  unit_.reset();
  Open(DiskConfig(folder_ / "d.img", 4096));
  EXPECT_EQ(Sense(*unit_, 3, 0x01)[15], 3);  // saved
  EXPECT_EQ(Sense(*unit_, 0, 0x01)[15], 3);  // current at power-on
  EXPECT_EQ(Sense(*unit_, 2, 0x01)[15], 8);  // default
}

TEST_F(ModePages, SelectWithoutSaveChangesOnlyTheCurrentForm) {
  auto page1 = Sense(*unit_, 0, 0x01);
  page1[0] = 0;
  page1[15] = 5;
  ASSERT_EQ(Select(*unit_, page1, false), "good");
  EXPECT_EQ(Sense(*unit_, 0, 0x01)[15], 5);
  EXPECT_EQ(Sense(*unit_, 3, 0x01)[15], 8);
}

TEST_F(ModePages, SelectChecksTheWholeListBeforeTakingAny) {
  auto page1 = Sense(*unit_, 0, 0x01);
  page1[0] = 0;
  page1[15] = 1;
  // The unknown page comes last on purpose: a unit that took pages as it read them would already
  // have changed page 1.
  std::vector<uint8_t> bad_page = {0x3A, 2, 0, 0};
  std::vector<uint8_t> list = page1;
  list.insert(list.end(), bad_page.begin(), bad_page.end());
  EXPECT_EQ(Select(*unit_, list), "5/26/00");
  EXPECT_EQ(Sense(*unit_, 0, 0x01)[15], 8);  // page 1 was not taken
}

struct SelectCase {
  const char* what;
  std::vector<uint8_t> list;
  std::string outcome;
};

TEST_F(ModePages, SelectListErrors) {
  // Header and block descriptor of a valid list with 512-byte blocks, so a case built on it can
  // fail only through its tail.
  const std::vector<uint8_t> bd = {0, 0, 0, 8, 0, 0, 0, 0, 0, 0, 2, 0};
  auto with = [&](std::vector<uint8_t> tail) {
    std::vector<uint8_t> l = bd;
    l.insert(l.end(), tail.begin(), tail.end());
    return l;
  };
  // A list that ends before a part is complete gives 5/1A/00, and a value the drive cannot take
  // gives 5/26/00. The last length is 0110h = 272, between 2 * 128 and 3 * 128.
  const SelectCase cases[] = {
      {"block descriptor length 4", {0, 0, 0, 4, 0, 0, 0, 0}, "5/26/00"},
      {"list shorter than its block descriptor", {0, 0, 0, 8, 0, 0}, "5/1A/00"},
      {"header and block descriptor only", bd, "good"},
      {"page length 0 takes the header alone", with({0x01, 0x00}), "good"},
      {"page shorter than the drive's", with({0x01, 0x04, 0, 0, 0, 0}), "5/1A/00"},
      {"page longer than the drive's", with({0x01, 0x08, 0, 0, 0, 0, 0, 0, 0, 0}), "5/26/00"},
      {"page the drive lacks", with({0x0A, 0x0A, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}), "5/26/00"},
      {"block length not a multiple of 128", {0, 0, 0, 8, 0, 0, 0, 0, 0, 0, 1, 0x10}, "5/26/00"},
  };
  for (const SelectCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Sent without the save bit, so the cases that pass do not store pages.
    EXPECT_EQ(Select(*unit_, c.list, false), c.outcome);
  }
}

TEST_F(ModePages, StrictRejectsUnchangeableFieldsLenientKeepsThem) {
  UnitConfig strict = DiskConfig(folder_ / "s.img", 4096);
  strict.strict_mode_select = true;
  DiskUnit s(strict, NoLog());
  Settle(s);
  auto page3 = Sense(*unit_, 0, 0x03);
  page3[0] = 0;
  page3[12] = 0x03;
  // The flip guarantees a value other than the drive's own; strict mode objects to a change, not
  // to the field being present.
  page3[14 + 2] ^= 0x01;  // tracks per zone: not changeable
  EXPECT_EQ(Select(s, page3), "5/26/00");
  EXPECT_EQ(Select(*unit_, page3), "good");
  // Nothing else was selected on this unit, so a field that was kept still equals its default.
  EXPECT_EQ(Sense(*unit_, 0, 0x03)[14 + 2], Sense(*unit_, 2, 0x03)[14 + 2]);  // kept
}

TEST_F(ModePages, RefusedFullPageButHeaderOnlyTaken) {
  UnitConfig u = DiskConfig(folder_ / "r.img", 4096);
  u.refuse.select_pages.insert(0x01);
  u.missing_pages.insert(0x04);
  DiskUnit r(u, NoLog());
  Settle(r);
  auto page1 = Sense(r, 0, 0x01);
  page1[0] = 0;
  page1[12] = 0x01;
  EXPECT_EQ(Select(r, page1), "5/26/00");
  // Only the length byte changes. The six parameter bytes stay in the list, and the select must
  // pass with them there.
  page1[13] = 0;  // the fallback: page length 0
  EXPECT_EQ(Select(r, page1), "good");
  std::string outcome;
  Sense(r, 0, 0x04, 255, &outcome);
  // The page is named in the command and not in a parameter list, hence 24h (invalid field in CDB)
  // instead of 26h.
  EXPECT_EQ(outcome, "5/24/00");
}

TEST_F(ModePages, MagnetoOpticalKinds) {
  for (const char* name : {"mo.img", "m.img", "r.img"}) {
    std::string why;
    // The optical units get images made beforehand, 4096 blocks of 512 bytes each; the disk tests
    // here leave that to the unit.
    ASSERT_TRUE(CreateSparseFile(folder_ / name, 4096 * 512, &why)) << why;
  }
  UnitConfig s = DiskConfig(folder_ / "mo.img", 4096);
  s.type = DeviceType::kMo;
  s.mo_kind = MoKind::kS;
  s.block_descriptor = false;
  DiskUnit mo(s, NoLog());
  Settle(mo);
  const auto page20 = Sense(mo, 0, 0x20);
  // Without a block descriptor the page follows the 4-byte header directly, so its offsets below
  // start at 4 instead of 12.
  ASSERT_EQ(page20.size(), 4u + 12);
  EXPECT_EQ(page20[3], 0);      // no block descriptor
  EXPECT_EQ(page20[4 + 2], 3);  // format mode
  UnitConfig m = DiskConfig(folder_ / "m.img", 4096);
  m.type = DeviceType::kMo;
  m.mo_kind = MoKind::kM;
  DiskUnit tahiti(m, NoLog());
  Settle(tahiti);
  EXPECT_EQ(Sense(tahiti, 0, 0x2A).size(), 4u + 8 + 2 + 0x13);
  UnitConfig r = DiskConfig(folder_ / "r.img", 4096);
  r.type = DeviceType::kMo;
  r.mo_kind = MoKind::kR;
  DiskUnit kind_r(r, NoLog());
  Settle(kind_r);
  EXPECT_EQ(Sense(kind_r, 0, 0x03)[12 + 2], 1);
}

TEST_F(ModePages, NewBlockLengthPendsUntilFormatThenCapacityFollows) {
  std::vector<uint8_t> bd = {0, 0, 0, 8, 0, 0, 0, 0, 0, 0, 4, 0};  // 1024-byte blocks
  ASSERT_EQ(Select(*unit_, bd), "good");
  std::vector<uint8_t> cap(8);
  ASSERT_TRUE(Exec(*unit_, {0x25, 0, 0, 0, 0, 0, 0, 0, 0, 0}, &cap).good());
  // READ CAPACITY returns the last block in bytes 0 to 3 and the block length in bytes 4 to 7. The
  // select alone must not change the length, because the data is still laid out in 512-byte
  // blocks.
  EXPECT_EQ(scsi::GetBe32(cap.data() + 4), 512u);  // pending
  ASSERT_EQ(Outcome(Exec(*unit_, {0x04, 0, 0, 0, 1, 0})), "good");
  ASSERT_TRUE(Exec(*unit_, {0x25, 0, 0, 0, 0, 0, 0, 0, 0, 0}, &cap).good());
  // The size in bytes stays the same: 4096 * 512 / 1024 = 2048 blocks, the last being 2047.
  EXPECT_EQ(scsi::GetBe32(cap.data()), 2047u);
  EXPECT_EQ(scsi::GetBe32(cap.data() + 4), 1024u);
  // The sector size in the format page (bytes 12-13) and the flexible disk page (6-7) follows.
  for (uint8_t form : {0, 2, 3}) {
    SCOPED_TRACE(form);
    EXPECT_EQ(scsi::GetBe16(&Sense(*unit_, form, 0x03)[12 + 12]), 1024u);
    EXPECT_EQ(scsi::GetBe16(&Sense(*unit_, form, 0x05)[12 + 6]), 1024u);
  }
  unit_.reset();
  // The configuration is the one from before the format, so a length of 1024 can only come from
  // what the first unit stored.
  Open(DiskConfig(folder_ / "d.img", 4096));
  ASSERT_TRUE(Exec(*unit_, {0x25, 0, 0, 0, 0, 0, 0, 0, 0, 0}, &cap).good());
  EXPECT_EQ(scsi::GetBe32(cap.data() + 4), 1024u);  // kept across power cycles
  EXPECT_EQ(scsi::GetBe24(&Sense(*unit_, 0, 0x01)[9]), 1024u);
  EXPECT_EQ(scsi::GetBe16(&Sense(*unit_, 0, 0x03)[12 + 12]), 1024u);
}

}  // namespace
}  // namespace zambios::testing
