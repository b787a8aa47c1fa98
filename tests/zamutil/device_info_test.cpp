// Main-menu item 6: identification and geometry pages of the current unit.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/zamutil/rig.h"

namespace zamutil::testing {
namespace {

// Builds the 36 bytes of an INQUIRY answer, the same length as the 24h the utility asks for. The
// texts are padded with spaces to their field widths of 8, 16 and 4 and have no ending zero.
std::vector<uint8_t> Inquiry() {
  std::vector<uint8_t> data(36, 0);
  std::memcpy(&data[8], "NEC     ", 8);
  std::memcpy(&data[16], "D3847 DISK DRIVE", 16);
  std::memcpy(&data[32], "0407", 4);
  return data;
}

// Mode data: header with the block descriptor length, the descriptor, then the page.
std::vector<uint8_t> ModeData(uint8_t descriptor_length, std::vector<uint8_t> page) {
  // The page starts at 4 + descriptor_length. With 8 that is offset 12, so the 24 bytes of Page3()
  // end exactly at 36, the length requested.
  std::vector<uint8_t> data = {0, 0, 0, descriptor_length};
  data.resize(4 + descriptor_length, 0);
  data.insert(data.end(), page.begin(), page.end());
  return data;
}

// Values are big-endian and mostly different, so a field read at the wrong offset shows a wrong
// number: 00h 36h is 54 sectors per track, 02h 00h is 512 bytes. The second byte counts what
// follows it: 16h is 22, for 24 bytes in all.
std::vector<uint8_t> Page3() {
  return {0x03, 0x16, 0x00, 0x0F, 0x00, 0x20, 0x00, 0x02, 0x01, 0x00, 0x00, 0x36,
          0x02, 0x00, 0x00, 0x01, 0x00, 0x05, 0x00, 0x0B, 0,    0,    0,    0};
}

// Here the fields have mixed widths: 01h 86h A0h is a three-byte 100000, which two bytes could not
// hold, while the heads take the single byte 0Fh.
std::vector<uint8_t> Page4() {
  return {0x04, 0x12, 0x01, 0x86, 0xA0, 0x0F, 0x00, 0x04, 0x00, 0x00,
          0x00, 0x07, 0x00, 0x01, 0x00, 0x07, 0xFF, 0,    0,    0};
}

// Every field at its offset and width needs page bytes of the test's choosing, which only the
// recording driver answers.
TEST(DeviceInfo, IdentificationAndBothPages) {
  Rig rig;
  rig.UseRecordingDriver();
  DriverUnit& u = rig.driver.AddUnit(0, 16);
  u.inquiry = Inquiry();
  u.AnswerModeSense(3, ModeData(8, Page3()));
  u.AnswerModeSense(4, ModeData(8, Page4()));
  rig.Text("6");
  rig.Run();
  ExpectRows(rig.machine(), 5,
             {"Vendor Identification: NEC        Product Identification: D3847 DISK DRIVE",
              "                           Firmware Revision: 0407",
              "────────────────────────────────────────────────────────────────────────────────",
              "Tracks per Zone             : 15",
              "Alternate Sectors per Zone  : 32             Number of Cylinders   : 100000",
              "Alternate Tracks per Zone   : 2              Number of Heads       : 15",
              "Alternate Tracks per Volume : 256            Write Precompensation : 1024",
              "Sectors per Track           : 54             Reduced Write Current : 7",
              "Bytes per Physical Sector   : 512            Drive Step Rate       : 1",
              "Interleave                  : 1              Landing Zone Cylinder : 2047",
              "Track Skew Factor           : 5",
              "Cylinder Skew Factor        : 11",
              "────────────────────────────────────────────────────────────────────────────────"},
             {{{'w', 0x0F}}, {"", "", "w"}});
  // One INQUIRY and two MODE SENSE commands, in this order. Byte 4 of each is the allocation
  // length 24h = 36, which must agree with the length passed in CX.
  const std::vector<zamtest::DriverCall> calls = rig.driver.PassThroughs();
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].cdb, (std::vector<uint8_t>{0x12, 0, 0, 0, 0x24, 0}));
  EXPECT_EQ(calls[1].cdb, (std::vector<uint8_t>{0x1A, 0, 0x03, 0, 0x24, 0}));
  EXPECT_EQ(calls[2].cdb, (std::vector<uint8_t>{0x1A, 0, 0x04, 0, 0x24, 0}));
  EXPECT_EQ(calls[2].in.cx, 36);
}

TEST(DeviceInfo, ConfiguredIdentificationAndTheDrivesPages) {
  Rig rig;
  rig.AddUnit("0.0", 64, 2048, "vendor = NEC\nproduct = D3847\nrevision = 0407\n");
  rig.Text("6");
  rig.Run();
  // The vendor is padded to eight columns: 23 for the label and 8 for the value put the product
  // label's gap at column 31.
  EXPECT_EQ(rig.At(5, 0, 31), "Vendor Identification: NEC     ");
  EXPECT_EQ(rig.At(5, 31, 32), "   Product Identification: D3847");
  EXPECT_EQ(rig.At(6, 27, 23), "Firmware Revision: 0407");
  EXPECT_EQ(rig.At(13, 0, 34), "Bytes per Physical Sector   : 2048");
  EXPECT_EQ(rig.At(9, 45, 24), "Number of Cylinders   : ");
  EXPECT_EQ(rig.LoggedCalls("cdb 1A 00 03 00 24 00 len 36 -> ok"), 1u) << rig.Log();
  EXPECT_EQ(rig.LoggedCalls("cdb 1A 00 04 00 24 00 len 36 -> ok"), 1u);
}

// The pages are not equal: without page 3 the display ends in an error and page 4 is never
// requested, while without page 4 the values of page 3 stay and the other column shows zeros.
TEST(DeviceInfo, PageThreeRefusedStopsAndPageFourMissingShowsZeros) {
  {
    Rig rig;
    rig.AddUnit("0.0", 64, 512, "vendor = NEC\nrefuse_page = 03h\n");
    rig.Text("6");
    rig.Run();
    EXPECT_EQ(rig.At(5, 23, 3), "NEC");
    EXPECT_EQ(rig.At(9, 16, 45), "Error - Device Does Not Support This Function");
    EXPECT_EQ(rig.LoggedCalls("cdb 1A 00 04"), 0u);
  }
  {
    Rig rig;
    rig.AddUnit("0.0", 64, 512, "refuse_page = 04h\n");
    rig.Text("6");
    rig.Run();
    EXPECT_EQ(rig.At(13, 0, 33), "Bytes per Physical Sector   : 512");
    EXPECT_EQ(rig.At(9, 45, 25), "Number of Cylinders   : 0");
    EXPECT_EQ(rig.At(14, 45, 25), "Landing Zone Cylinder : 0");
  }
}

// The same unit is shown with and without a block descriptor. A page offset that ignored the
// header's length byte could be right for one of the two at most.
TEST(DeviceInfo, PagesAreReadBehindTheBlockDescriptorTheHeaderGives) {
  std::vector<std::string> screens;
  for (const char* descriptor : {"yes", "no"}) {
    Rig rig;
    rig.AddUnit("0.0", 64, 512, std::string("block_descriptor = ") + descriptor + "\n");
    rig.Text("6");
    rig.Run();
    // Checked in each pass as well, since two screens that were wrong in the same way would still
    // compare equal.
    EXPECT_EQ(rig.At(13, 0, 33), "Bytes per Physical Sector   : 512") << descriptor;
    std::string rows;
    for (int row = 8; row <= 16; ++row) rows += rig.Row(row) + "\n";
    screens.push_back(rows);
  }
  EXPECT_EQ(screens[0], screens[1]);
}

}  // namespace
}  // namespace zamutil::testing
