// The parameter sets over emulated drives: the forms read per device kind, the copies a drive's
// menus start from, the capacity correction, and the save with its page-1 fallback and its
// refusal to send without a changeable mask. One case over a scripted driver, for a drive whose
// changeable retry count is 0.
#include "prep/parameter_sets.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/prep/prep_rig.h"

namespace preptest {
namespace {

// Checks how a drive's settings are read into its sets of figures and written back, judged by the
// CDBs in the driver log and the values left in the session. The tests over emulated drives
// describe the units, run a body on the booted machine, load the settings of the current drive,
// and then save or compare. The save depends on that load, which leaves the page copies and read
// flags it consults. Where a body expects ScriptExhausted, the code has stopped at a message that
// waits for a key. The last test swaps the emulated units for one canned answer.
constexpr char kPage1Select[] = "FFh 0.0.0 cdb 15 11 00 00 14 00";
// Byte 4 of this MODE SELECT is the data length: 24h is 36 bytes, 4 of header, 8 of block
// descriptor and 24 of format page. The page-1 select above carries 14h, 20 bytes, so the length
// tells the two apart in the log.
constexpr char kFormatSelect[] = "FFh 0.0.0 cdb 15 11 00 00 24 00";

TEST(ParameterSets, ADriveThatRefusesPage1SavesOnlyItsBlockSize) {
  Rig rig("[unit 0.0]\ntype = disk\nimage = d.img\nblocks = 2048\nrefuse = MODE SELECT 01h\n");
  // First without a key: the run stops at the alert.
  rig.machine().Run([&](pc::Pc&) {
    SessionRig sr(rig);
    prep::LoadDriveSettings(sr.session());
    sr.session().sets.fc_new.retries = 3;
    EXPECT_THROW(prep::SaveFormatConfig(sr.session()), pc::ScriptExhausted);
    EXPECT_TRUE(rig.Shows("only the block size was"));
  });
  EXPECT_EQ(rig.LogLines(kPage1Select).size(), 2u) << "the page, then its header alone";
  rig.machine().PowerOff();
  // With the old log gone, the counts after the second run cannot include the two selects of the
  // first.
  std::filesystem::remove(rig.machine().Path("driver.log"));
  // This key answers the alert that stopped the first run, so the save can now return.
  rig.keys().Key(kEnter);
  rig.machine().Run([&](pc::Pc&) {
    SessionRig sr(rig);
    prep::LoadDriveSettings(sr.session());
    sr.session().sets.fc_new.retries = 3;
    EXPECT_EQ(prep::SaveFormatConfig(sr.session()), 0);
    EXPECT_TRUE(sr.session().resend_pages);
    EXPECT_EQ(sr.session().sets.fc_new.retries, 3) << "the edited set is kept";
  });
  EXPECT_EQ(rig.LogLines(kPage1Select).size(), 2u);
  EXPECT_TRUE(rig.LogLines(kFormatSelect).empty()) << "the format page is not sent";
}

TEST(ParameterSets, WithoutAChangeableCopyNothingIsSent) {
  Rig rig("[unit 0.0]\ntype = disk\nimage = d.img\nblocks = 2048\n");
  rig.machine().Run([&](pc::Pc&) {
    SessionRig sr(rig);
    prep::Session& s = sr.session();
    prep::LoadDriveSettings(s);
    // This proves that the load had set the flag; otherwise clearing it below would change
    // nothing. A failed ASSERT leaves only the lambda, and the log check after the run is still
    // made.
    ASSERT_TRUE(s.pages.changeable_page1_read);
    s.pages.changeable_page1_read = s.pages.changeable_format_read = false;
    EXPECT_THROW(prep::SaveFormatConfig(s), pc::ScriptExhausted);
    EXPECT_TRUE(rig.Shows("Sense: No Sense"));
  });
  // The text stops after the opcode, so it matches a MODE SELECT of whatever page or length.
  EXPECT_TRUE(rig.LogLines("FFh 0.0.0 cdb 15").empty());
}

TEST(ParameterSets, EnteringADriveStartsFromItsOwnFigures) {
  Rig rig(R"([unit 0.0]
type = disk
image = a.img
blocks = 2048
[unit 0.1]
type = disk
image = b.img
blocks = 1000
block_size = 1024
refuse = MODE SENSE
)");
  rig.machine().Run([&](pc::Pc&) {
    SessionRig sr(rig);
    prep::Session& s = sr.session();
    prep::LoadDriveSettings(s);
    // The first drive must leave real pages behind, or finding them empty after the switch to the
    // second would prove nothing.
    EXPECT_NE(s.pages.current, prep::PagePair{});
    EXPECT_EQ(s.sets.fc_cur.interleave, 1);
    // Drives are counted from 1, so 2 is unit 0.1, the one that refuses MODE SENSE. Its sets can
    // then be filled only from what discovery found.
    s.current = 2;
    prep::LoadDriveSettings(s);
    EXPECT_EQ(s.pages.current, prep::PagePair{}) << "no page of the first drive is left";
    EXPECT_EQ(s.pages.changeable, prep::PagePair{});
    EXPECT_FALSE(s.pages.changeable_page1_read);
    EXPECT_EQ(s.sets.fc_cur.block_size, 1024);
    // The count held here is the last block's address: 1000 blocks give 999.
    EXPECT_EQ(s.sets.fc_cur.blocks, 999);
    EXPECT_EQ(s.sets.fc_cur.interleave, 0);
    EXPECT_EQ(s.sets.fc_new.block_size, 1024);
    EXPECT_EQ(s.sets.fc_def.block_size, 1024);
  });
}

TEST(ParameterSets, TheFormsPerDeviceKind) {
  Rig rig(R"([unit 0.0]
type = mo
image = s.img
blocks = 4096
product = "DEMO MO 650 S"
mo_kind = S
[unit 0.1]
type = mo
image = r.img
blocks = 4096
product = "DEMO MO R"
mo_kind = R
[unit 0.2]
type = disk
image = d.img
blocks = 2048
block_descriptor = no
)",
          false);
  // Each line is the vendor padded to 8 columns, the product padded to 16, then the kind letter.
  // The file must exist before SessionRig is built, because its constructor records whether it is
  // there.
  rig.machine().WriteFile("drive_c/ZAMPREP.MO",
                          "ZAMSIM  DEMO MO 650 S   S\r\nZAMSIM  DEMO MO R       R\r\n");
  // An optical unit has a medium only when its image file exists, so both images are made before
  // the session starts.
  rig.machine().CreateImage("s.img", 4096 * 512);
  rig.machine().CreateImage("r.img", 4096 * 512);
  rig.machine().Run([&](pc::Pc&) {
    SessionRig sr(rig);
    prep::Session& s = sr.session();
    prep::LoadDriveSettings(s);
    EXPECT_EQ(s.mo_kind, drive::MoKind::kS);
    EXPECT_EQ(s.sets.fc_cur.arre, 0) << "kinds S and H show no ARRE";
    EXPECT_EQ(s.sets.fc_cur.awre, 1);
    EXPECT_EQ(s.sets.fc_cur.interleave, 0);
    EXPECT_EQ(s.sets.fc_cur.block_size, 512);
    EXPECT_EQ(s.sets.fc_chg.block_size, 0);
    EXPECT_EQ(s.sets.fc_sav.retries, s.sets.fc_cur.retries) << "the saved form is the current";
    EXPECT_TRUE(s.format_mode_ok);

    s.current = 2;
    prep::LoadDriveSettings(s);
    EXPECT_EQ(s.mo_kind, drive::MoKind::kR);
    EXPECT_TRUE(s.format_mode_ok) << "page 3 in format mode 1";
    // The whole format page is kept: its byte 20 (RMB, HSEC) lies past the shorter copy.
    EXPECT_EQ(s.pages.current.format_page()[8 + 4 + 20], 0x60);

    s.current = 3;
    prep::LoadDriveSettings(s);
    EXPECT_EQ(s.mo_kind, drive::MoKind::kNone);
    EXPECT_EQ(s.pages.current.page1()[3], 0) << "no block descriptor";
    EXPECT_EQ(s.sets.fc_cur.block_size, 512) << "the unit's, not the header's bytes";
    EXPECT_EQ(s.sets.fc_cur.blocks, 2047);
    EXPECT_EQ(s.sets.fc_cur.interleave, 1);
  });
}

// The image has 1000 blocks, which would give a last block of 999 as elsewhere. The 1999 expected
// in the unit and in both sets is the read_capacity figure.
TEST(ParameterSets, TheCapacityModelsFiguresReachTheSets) {
  // The mark goes to format page byte 20, after the block descriptor or without one.
  for (const char* descriptor : {"yes", "no"}) {
    SCOPED_TRACE(descriptor);
    Rig rig(std::string(R"([unit 0.0]
type = disk
image = nec.img
blocks = 1000
vendor = "NEC"
product = "SD040S-100"
read_capacity = 1999
block_descriptor = )") +
            descriptor + "\n");
    rig.machine().Run([&](pc::Pc&) {
      SessionRig sr(rig);
      prep::Session& s = sr.session();
      prep::LoadDriveSettings(s);
      EXPECT_TRUE(s.capacity_model);
      EXPECT_EQ(s.unit().blocks, 1999);
      EXPECT_EQ(s.sets.fc_cur.blocks, 1999);
      EXPECT_EQ(s.sets.fc_new.blocks, 1999);
      const auto copy = s.pages.changeable.format_page();
      // Byte 3 of the header is the block descriptor length, and the first letter of yes or no
      // picks the expected value.
      EXPECT_EQ(copy[3], *descriptor == 'y' ? 8 : 0);
      // The page starts at 4 + 8 = 12 with a descriptor and at 4 without one. The mask keeps the
      // six bits of the page code.
      EXPECT_EQ(copy[4 + copy[3]] & 0x3F, 0x03) << "the format page follows the header";
      // Page byte 20 is therefore byte 32 of the copy with a descriptor and byte 24 without; a
      // fixed offset would fail in one of the two rounds.
      EXPECT_EQ(copy[4 + copy[3] + 20], 0x40) << "the changeable format page byte 20 is marked";
    });
  }
}

TEST(ParameterSets, AChangeableRetryCountOf0IsNotChangeable) {
  // Every MODE SENSE answers: header, block descriptor (512-byte blocks), page 1 with AWRE and
  // ARRE changeable and a retry count byte of 0.
  std::vector<uint8_t> answer = {0x13, 0,    0,    8,                   // header
                                 0,    0,    0x10, 0,   0, 0, 0x02, 0,  // 4096 blocks of 512
                                 0x01, 0x0A, 0xC0, 0x00};               // page 1
  // Zeros pad the answer to 36 bytes, the length of header, descriptor and a whole format page,
  // since this one answer serves every page asked for.
  answer.resize(36, 0);
  zamtest::TestMachine rig;
  zamtest::RecordingDriver driver;
  driver.AnyUnit().AnswerModeSense(zamtest::kEveryPage, answer);
  rig.Use(driver);
  pc::Pc* machine = &rig.PowerOn();
  gui::Gui g(*machine);
  prep::Session s(g);
  // A unit entered by hand stands in for discovery, which SessionRig would have run.
  drive::UnitInfo* unit = s.units.Append(drive::MakeUnitAddress(0, 1, 0));
  unit->device_type = drive::kDirectAccess;
  unit->block_size = 512;
  unit->blocks = 4095;
  s.drives.Append(unit);
  // The drive is chosen after it is appended; number 1 is the first in the list.
  s.current = 1;
  prep::LoadFormatConfigs(s, false);
  EXPECT_EQ(s.sets.fc_chg.retries, 0);
  EXPECT_EQ(s.sets.fc_chg.awre, 1);
  EXPECT_EQ(s.sets.fc_chg.arre, 1);
  // In the changeable set this is a flag and not a size: it is 1 although the descriptor carries
  // 512.
  EXPECT_EQ(s.sets.fc_chg.block_size, 1);
  EXPECT_EQ(s.sets.fc_chg.interleave, 0);
  // The block count is no flag: it is the unit's 4095, not the 4096 in the descriptor.
  EXPECT_EQ(s.sets.fc_chg.blocks, 4095);
}

}  // namespace
}  // namespace preptest
