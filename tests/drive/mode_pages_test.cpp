/*
 * Checks how MODE SENSE and MODE SELECT commands are sized, checked and edited on their way to the
 * driver. Most tests build answers or parameter lists byte by byte, run them through ModeSense or
 * ModeSelect, and read the CDB and data of the last pass-through (function FFh) from a recording
 * driver. Offsets depend on the block descriptor: the page starts at 4 plus its length, so at 12
 * after an 8-byte descriptor and at 4 without one. The last test compares the debug dump on the
 * printer.
 */
#include "drive/mode_pages.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/support/test_machine.h"

namespace drive {
namespace {

// A MODE SENSE answer of page 1 with a block descriptor (b = 8), 20 bytes.
std::vector<uint8_t> Page1Answer() {
  // Byte 0 counts the bytes after itself: 13h = 19 of 20. The page fills bytes 12 to 19.
  return {0x13, 0x00, 0x00, 0x08,                           // header
          0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00,   // 65536 blocks of 512
          0x81, 0x06, 0xC0, 0x08, 0x00, 0x00, 0x00, 0x00};  // page 1, PS set, AWRE ARRE, 8
}

std::vector<uint8_t> Page1AnswerCut(size_t size) {
  std::vector<uint8_t> answer = Page1Answer();
  answer.resize(size);
  return answer;
}

class ModePagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    driver.AnyUnit();
    rig.Use(driver);
  }
  // Needs at least one pass-through sent before it, since back() on an empty list is undefined.
  std::vector<uint8_t> SentList() const { return driver.CallsOf(0xFF).back().data_out; }
  std::vector<uint8_t> SentCdb() const { return driver.CallsOf(0xFF).back().cdb; }

  zamtest::TestMachine rig;
  zamtest::RecordingDriver driver;
  pc::Pc* machine = &rig.PowerOn();
  std::vector<uint8_t> all_changeable = std::vector<uint8_t>(36, 0xFF);
};

TEST(ModeSenseLengthTest, AllocationLengthByPageKindAndByte5) {
  // The full length is header, descriptor and page: 4 + 8 + 8 = 20 for page 1. In these rows kS
  // and kH take 8 off, such as 36 to 28 for page 3, but kS leaves pages 06h and 2Ah alone. The top
  // two bits of the page byte do not count. Byte 5 = 1 gives 12 for page 1, while page 06h takes a
  // 12 in byte 5 as the length itself.
  struct Case {
    uint8_t page_byte;
    uint8_t byte5;
    MoKind kind;
    int length;
  } cases[] = {
      {0x01, 0, MoKind::kNone, 20}, {0x01, 0, MoKind::kR, 20},     {0x01, 0, MoKind::kM, 20},
      {0x01, 0, MoKind::kS, 12},    {0x01, 0, MoKind::kH, 12},     {0x41, 0, MoKind::kNone, 20},
      {0xC1, 0, MoKind::kNone, 20}, {0x02, 0, MoKind::kNone, 24},  {0x03, 0, MoKind::kNone, 36},
      {0x03, 0, MoKind::kS, 28},    {0x04, 0, MoKind::kNone, 32},  {0x05, 0, MoKind::kNone, 36},
      {0x06, 0, MoKind::kNone, 8},  {0x06, 12, MoKind::kNone, 12}, {0x06, 12, MoKind::kS, 12},
      {0x20, 0, MoKind::kNone, 24}, {0x20, 0, MoKind::kH, 16},     {0x2A, 0, MoKind::kNone, 25},
      {0x2A, 0, MoKind::kS, 25},    {0x01, 1, MoKind::kNone, 12},  {0x00, 0, MoKind::kNone, 0},
      {0x3F, 0, MoKind::kNone, 0},
  };
  for (const Case& c : cases) {
    // Byte 4 is 0 throughout, so the length can only come from the page, byte 5 and the kind.
    const Cdb6 cdb = {0x1A, 0, c.page_byte, 0, 0, c.byte5};
    EXPECT_EQ(ModeSenseAllocationLength(cdb, c.kind), c.length)
        << "page byte " << int{c.page_byte} << " byte 5 " << int{c.byte5} << " kind "
        << KindNumber(c.kind);
  }
}

TEST_F(ModePagesTest, ModeSenseSetsLengthAndChecksTheAnswer) {
  zamtest::DriverUnit& unit = driver.AnyUnit();
  unit.AnswerModeSense(0x01, Page1Answer());
  std::vector<uint8_t> buffer(36);
  Cdb6 cdb = {0x1A, 0x00, 0x01, 0x00, 0x14, 0x00};
  EXPECT_EQ(ModeSense(*machine, MakeUnitAddress(2, 1, 0), cdb, buffer, MoKind::kNone), 0);
  EXPECT_EQ(SentCdb(), (std::vector<uint8_t>{0x1A, 0x00, 0x01, 0x00, 20, 0x00}));
  EXPECT_EQ(driver.CallsOf(0xFF).back().in.cx, 20);
  EXPECT_EQ(driver.CallsOf(0xFF).back().channel, 2);
  EXPECT_EQ(std::vector<uint8_t>(buffer.begin(), buffer.begin() + 20), Page1Answer());

  cdb = {0x1A, 0x00, 0x01, 0x00, 0x14, 0x00};
  static_cast<void>(ModeSense(*machine, 0, cdb, buffer, MoKind::kS));  // the length sent counts
  EXPECT_EQ(driver.CallsOf(0xFF).back().in.cx, 12);

  // An answer whose block descriptor length is neither 0 nor 8 fails.
  std::vector<uint8_t> odd_descriptor = Page1Answer();
  odd_descriptor[3] = 0x10;
  unit.AnswerModeSense(0x01, odd_descriptor);
  cdb = {0x1A, 0x00, 0x01, 0x00, 0x14, 0x00};
  EXPECT_EQ(ModeSense(*machine, 0, cdb, buffer, MoKind::kNone), kCommandRefused);

  // An allocation length past the buffer is not sent.
  driver.calls.clear();
  std::vector<uint8_t> small(19);
  cdb = {0x1A, 0x00, 0x01, 0x00, 0x14, 0x00};
  EXPECT_EQ(ModeSense(*machine, 0, cdb, small, MoKind::kNone), kCommandRefused);
  // Page 06h asks for FAh = 250 bytes, refused for the 19-byte buffer and sent for the 300-byte
  // one.
  cdb = {0x1A, 0x00, 0x06, 0x00, 0x00, 0xFA};  // 250 + 0, fits the length byte
  std::vector<uint8_t> large(300);
  EXPECT_EQ(ModeSense(*machine, 0, cdb, small, MoKind::kNone), kCommandRefused);
  EXPECT_TRUE(driver.calls.empty());
  unit.AnswerModeSense(0x06, Page1Answer());
  EXPECT_EQ(ModeSense(*machine, 0, cdb, large, MoKind::kNone), 0);
  EXPECT_EQ(driver.CallsOf(0xFF).back().in.cx, 250);
}

TEST_F(ModePagesTest, ModeSelectOfPage1MasksClearsPsAndPatchesBlockSize) {
  std::vector<uint8_t> buffer = Page1Answer();
  buffer[14] = 0xC4;  // also asks for DTE
  // Byte 12 stays FFh, so the mask alone would let PS through: 81h becomes 01h in a step of its
  // own. Byte 14 does depend on the mask: C4h & C0h = C0h.
  std::vector<uint8_t> changeable(36, 0xFF);
  changeable[14] = 0xC0;  // only AWRE and ARRE may change
  ModeSelectInputs in;
  in.edit_block_size = 0x0400;
  in.changeable_page1 = changeable;
  Cdb6 cdb = {0x15, 0x11, 0, 0, 0x14, 0};
  ASSERT_EQ(ModeSelect(*machine, 0x08, cdb, buffer, in), 0);
  const std::vector<uint8_t> sent = SentList();
  ASSERT_EQ(sent.size(), 20u);
  EXPECT_EQ(sent[14], 0xC0);  // DTE sent as 0
  EXPECT_EQ(sent[12], 0x01);  // page code 81h sent as 01h
  EXPECT_EQ(sent[10], 0x04);  // block length low bytes = the edited block size
  EXPECT_EQ(sent[11], 0x00);
  EXPECT_EQ(SentCdb(), (std::vector<uint8_t>{0x15, 0x11, 0, 0, 20, 0}));
  EXPECT_EQ(std::vector<uint8_t>(buffer.begin(), buffer.begin() + 20), sent);  // in place
}

TEST_F(ModePagesTest, HeaderOnlyModeSelectSendsHeaderAndDescriptor) {
  std::vector<uint8_t> buffer = Page1Answer();
  ModeSelectInputs in;
  in.edit_block_size = 0x0200;
  in.changeable_page1 = all_changeable;
  // Byte 5 = 1 asks ModeSelect for the header-only form. It goes out as 0, and byte 4 drops from
  // 20 to 4 + 8 = 12.
  Cdb6 cdb = {0x15, 0x11, 0, 0, 0x14, 0x01};
  ASSERT_EQ(ModeSelect(*machine, 0, cdb, buffer, in), 0);
  EXPECT_EQ(SentCdb(), (std::vector<uint8_t>{0x15, 0x11, 0, 0, 12, 0}));
  EXPECT_EQ(SentList().size(), 12u);
  EXPECT_EQ(driver.CallsOf(0xFF).back().in.cx, 12);

  // Without a block descriptor: 4 bytes, and nothing patched at 10-11.
  std::vector<uint8_t> bare = {0x0B, 0, 0, 0, 0x01, 0x06, 0xC0, 8, 0, 0, 0x55, 0x66};
  cdb = {0x15, 0x11, 0, 0, 0x14, 0x01};
  ASSERT_EQ(ModeSelect(*machine, 0, cdb, bare, in), 0);
  EXPECT_EQ(SentCdb()[4], 4);
  EXPECT_EQ(SentList(), (std::vector<uint8_t>{0x0B, 0, 0, 0}));
  // Without a descriptor these bytes are page data, not a block length, so the block size must not
  // be written over them.
  EXPECT_EQ(bare[10], 0x55);
}

TEST_F(ModePagesTest, FormatPageIsMaskedByItsCopyAndGetsSectorSize) {
  // Page 3 after an 8-byte descriptor: 36 bytes, bytes per physical sector at b + 16.
  std::vector<uint8_t> buffer(36, 0x00);
  buffer[3] = 8;
  buffer[12] = 0x83;
  // 16h = 22 bytes follow, so the page takes 24 and the list 4 + 8 + 24 = 36.
  buffer[13] = 0x16;
  buffer[26] = 0x00;  // interleave
  buffer[27] = 0x01;
  buffer[30] = 0xAA;  // a field the drive does not let change
  std::vector<uint8_t> changeable(36, 0xFF);
  changeable[30] = 0x00;
  ModeSelectInputs in;
  // Goes to two places: the descriptor (bytes 10 and 11) and the page's own sector size (bytes 24
  // and 25).
  in.edit_block_size = 0x0800;
  in.changeable_format_page = changeable;
  in.changeable_page1 = std::span<const uint8_t>();  // not needed for the format page
  Cdb6 cdb = {0x15, 0x11, 0, 0, 0x24, 0};
  ASSERT_EQ(ModeSelect(*machine, 0, cdb, buffer, in), 0);
  const std::vector<uint8_t> sent = SentList();
  ASSERT_EQ(sent.size(), 36u);
  EXPECT_EQ(sent[12], 0x03);
  EXPECT_EQ(sent[24], 0x08);  // data bytes per physical sector
  EXPECT_EQ(sent[25], 0x00);
  EXPECT_EQ(sent[10], 0x08);
  EXPECT_EQ(sent[27], 0x01);
  EXPECT_EQ(sent[30], 0x00);

  // Page 20h uses the same copy; other pages go unmasked (page 2: n = b + 16).
  std::vector<uint8_t> page2(36, 0xEE);
  // No descriptor, so the page starts at byte 4. Its length byte stays EEh, yet 16 bytes are sent:
  // the size of page 2 does not come from that byte.
  page2[3] = 0;
  page2[4] = 0x82;
  cdb = {0x15, 0x11, 0, 0, 0x24, 0};
  ModeSelectInputs unmasked;
  ASSERT_EQ(ModeSelect(*machine, 0, cdb, page2, unmasked), 0);
  const std::vector<uint8_t> sent2 = SentList();
  ASSERT_EQ(sent2.size(), 16u);
  EXPECT_EQ(sent2[4], 0x02);
  EXPECT_EQ(sent2[5], 0xEE);
}

TEST_F(ModePagesTest, ModeSelectRefusesListsThatDoNotFit) {
  // Each row breaks one rule. Page 1 cut to 19 lacks one byte of its 20, the bare header promises
  // an 8-byte descriptor that is not there, and page 06h announces 30h = 48 bytes in a 12-byte
  // buffer.
  struct Case {
    const char* what;
    std::vector<uint8_t> buffer;
    bool give_mask;
  } cases[] = {
      {"descriptor length 4", {0x13, 0, 0, 4, 0, 0, 0, 0, 0x01, 0x06, 0, 0, 0, 0, 0, 0}, true},
      {"page 1 past the buffer", Page1AnswerCut(19), true},
      {"no mask copy", Page1Answer(), false},
      {"header only", {0x03, 0, 0, 8}, true},
      {"unknown page", {0x0B, 0, 0, 0, 0x3E, 0x06, 0, 0, 0, 0, 0, 0}, true},
      {"page 6 past the buffer", {0x0B, 0, 0, 0, 0x06, 0x30, 0, 0, 0, 0, 0, 0}, true},
  };
  for (Case& c : cases) {
    ModeSelectInputs in;
    if (c.give_mask) in.changeable_page1 = all_changeable;
    // Kept to show that a refusal comes before the in-place edits, leaving the caller's list and
    // CDB as they were.
    const std::vector<uint8_t> before = c.buffer;
    Cdb6 cdb = {0x15, 0x11, 0, 0, 0x14, 0};
    EXPECT_EQ(ModeSelect(*machine, 0, cdb, c.buffer, in), kCommandRefused) << c.what;
    EXPECT_EQ(c.buffer, before) << c.what;
    EXPECT_EQ(cdb[4], 0x14) << c.what;
  }
  // A mask copy shorter than the list is refused too.
  std::vector<uint8_t> buffer = Page1Answer();
  std::vector<uint8_t> short_mask(19, 0xFF);
  ModeSelectInputs in;
  in.changeable_page1 = short_mask;
  Cdb6 cdb = {0x15, 0x11, 0, 0, 0x14, 0};
  EXPECT_EQ(ModeSelect(*machine, 0, cdb, buffer, in), kCommandRefused);
  // Covers the table above too, since the call list is not cleared in this test.
  EXPECT_TRUE(driver.calls.empty());
}

TEST(ModeDumpTest, DebugLevelPrintsTheCommandAndTheFiveForms) {
  // Uses a rig of its own because the printer file is part of the machine's configuration.
  zamtest::TestMachine rig("[machine]\nlpt1 = printer.txt\n");
  zamtest::RecordingDriver driver;
  driver.AnyUnit();
  rig.Use(driver);
  pc::Pc* machine = &rig.PowerOn();
  std::vector<uint8_t> buffer = Page1Answer();
  FormatConfigSet configs;
  // Printed as 0400 01 01 00 08: the second value shows two digits only, and the last, 100, does
  // not appear.
  configs.fc_new = {0x0400, 0x0101, 1, 0, 8, 100};
  configs.fc_chg = {1, 1, 1, 1, 1, 100};
  ModeSelectInputs in;
  in.edit_block_size = 0x0400;
  const std::vector<uint8_t> mask(36, 0xFF);
  in.changeable_page1 = mask;
  in.configs = &configs;
  Cdb6 cdb = {0x15, 0x11, 0, 0, 0x14, 0x01};
  static_cast<void>(ModeSelect(*machine, 0, cdb, buffer, in));  // debug level 0: nothing printed
  in.debug_level = 1;
  cdb = {0x15, 0x11, 0, 0, 0x14, 0x01};
  static_cast<void>(ModeSelect(*machine, 0, cdb, buffer, in));  // the dump counts
  machine->printer().Flush();
  // The dump shows the command as sent: length 0Ch, byte 5 back to 0, and 12 buffer bytes ending
  // in the edited block size 0400h. A single dump also proves that level 0 printed nothing.
  EXPECT_EQ(rig.ReadFile("printer.txt"),
            "-ModeSelect--------------\r\n"
            "\r\n"
            "CDB:\r\n"
            "     15 11 00 00 0C 00\r\n"
            "BUFFER:\r\n"
            " 13 00 00 08 00 01 00 00 00 00 04 00\r\n"
            "\r\n"
            "\r\n"
            "FC.New: 0400 01 01 00 08\r\n"
            "FC.Cur: 0000 00 00 00 00\r\n"
            "FC.Chg: 0001 01 01 01 01\r\n"
            "FC.Sav: 0000 00 00 00 00\r\n"
            "FC.Def: 0000 00 00 00 00\r\n"
            "-------------------------\r\n");
}

}  // namespace
}  // namespace drive
