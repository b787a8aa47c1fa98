// The failures a machine file can give a drive, seen through the driver's register interface:
// fail rules, a refused stop, a CD-ROM unit, fixed changeable fields, media without or with an
// unusual format, and the blank-checking bit of an MO drive.
#include <string>
#include <vector>

#include "scsi/commands.h"
#include "tests/support/test_machine.h"
#include "zambios/driver_request.h"

namespace zambios::testing {
namespace {

// Talks to the driver of a machine made from ini text, unit 0.0 unless told otherwise.
class Driver {
 public:
  explicit Driver(const std::string& ini) : rig_(ini) {}
  zamtest::TestMachine& rig() { return rig_; }

  // Arguments default to zero, which addresses unit 0.0 with no buffer. Call(fn::kFormat, 0, 0, 1)
  // sends AX=0700h and CX=1. Look at carry in the returned copy first: AL is an error code after a
  // failure, but on success AX can hold data such as a block length.
  DriverRequest Call(uint8_t function, uint8_t al = 0, uint16_t bx = 0, uint16_t cx = 0,
                     uint16_t dx = 0, void* buffer = nullptr) {
    DriverRequest r;
    r.si = kSignature;
    r.ax = static_cast<uint16_t>(function << 8 | al);
    r.bx = bx;
    r.cx = cx;
    r.dx = dx;
    r.es_bx = buffer;
    CallDriver(rig_.machine(), r);
    return r;
  }
  // A pass-through; "ok" or "KK/AA/QQ" of the sense that a failure left (REQUEST SENSE).
  std::string Pass(std::span<const uint8_t> cdb, std::vector<uint8_t>* data = nullptr,
                   bool out = false, uint8_t target_lun = 0) {
    DriverRequest r;
    r.si = kSignature;
    // Bit 7 of AL says that the data goes out to the unit; the bits below it carry the unit, so an
    // out transfer to 08h sends 88h.
    r.ax = static_cast<uint16_t>(fn::kPassThrough << 8 | target_lun | (out ? 0x80 : 0));
    r.ds_di = cdb.data();
    r.dx = static_cast<uint16_t>(cdb.size());
    r.es_bx = data ? data->data() : nullptr;
    // CX has 16 bits, so a buffer may hold at most 65535 bytes.
    r.cx = static_cast<uint16_t>(data ? data->size() : 0);
    CallDriver(rig_.machine(), r);
    if (!r.carry) return "ok";
    // Only a not-ready error is followed by a sense read; other driver errors come back as a
    // decimal "error N".
    if (r.al() != err::kNotReady) return "error " + std::to_string(r.al());
    std::vector<uint8_t> sense(18);
    const scsi::Cdb6 request = scsi::RequestSense(0, 18);
    // The sense is asked of the same unit and straight after the failure, since another command in
    // between could replace it.
    Pass(request, &sense, false, target_lun);
    char text[16];
    // The mask keeps the sense key and drops the flag bits above it. The key prints as two digits,
    // so expected strings read "03/31/00", not "3/31/00".
    std::snprintf(text, sizeof(text), "%02X/%02X/%02X", sense[2] & 0x0F, sense[12], sense[13]);
    return text;
  }
  // Returns all 255 bytes, zeros behind the answer, so callers that send a page back first cut it
  // to size with ListOf.
  std::vector<uint8_t> ModeSense(uint8_t page, scsi::PageControl pc) {
    std::vector<uint8_t> data(255);
    const std::string outcome = Pass(scsi::ModeSense6(page, pc, 255), &data);
    EXPECT_EQ(outcome, "ok") << "page " << int{page} << " form " << int(pc);
    return data;
  }
  // Sends a list read with MODE SENSE back, with bytes changed.
  std::string ModeSelect(std::vector<uint8_t> list, bool save = true) {
    // Byte 0 is the mode data length in an answer but reserved in a select. The list is a copy, so
    // the caller's bytes stay as read and can serve for a later comparison.
    list[0] = 0;
    const scsi::Cdb6 cdb = scsi::ModeSelect6(static_cast<uint8_t>(list.size()), save);
    return Pass(cdb, &list, true);
  }

 private:
  zamtest::TestMachine rig_;
};

// The list of one page as MODE SENSE answered it: header, block descriptor, page.
std::vector<uint8_t> ListOf(const std::vector<uint8_t>& answer) {
  // answer[3] is the block descriptor length. For page 1 it is 8, so the page starts at 4 + 8 =
  // 12; its length byte at 13 is 6, and the list ends at 12 + 2 + 6 = 20.
  const size_t page = 4 + size_t{answer[3]};
  return {answer.begin(),
          answer.begin() + static_cast<std::ptrdiff_t>(page + 2 + answer[page + 1])};
}

// Ends inside the section of unit 0.0, so the lines a test appends become settings of that unit.
constexpr char kDisk[] = "[unit 0.0]\ntype = disk\nimage = d.img\nblocks = 256\n";

TEST(FailRules, NamedCommandsPagesAndFormsFailWithTheirSenseAndTheRestAnswer) {
  Driver d(std::string(kDisk) +
           "fail = MODE SENSE page 01 saved 05/39/00\n"
           "fail = MODE SELECT page 01 03/0C/00\n"
           "fail = format unit 03/31/00\n"
           "fail = 2Fh 04/44/00\n");
  using PC = scsi::PageControl;
  // The rule names page 01 and the saved form together. Varying one of the two at a time shows
  // that both must match before the command fails.
  struct Case {
    const char* what;
    uint8_t page;
    PC form;
    const char* outcome;
  } senses[] = {
      {"page 1 current", 1, PC::kCurrent, "ok"}, {"page 1 changeable", 1, PC::kChangeable, "ok"},
      {"page 1 default", 1, PC::kDefault, "ok"}, {"page 1 saved", 1, PC::kSaved, "05/39/00"},
      {"page 3 saved", 3, PC::kSaved, "ok"},
  };
  for (const Case& c : senses) {
    std::vector<uint8_t> data(64);
    EXPECT_EQ(d.Pass(scsi::ModeSense6(c.page, c.form, 64), &data), c.outcome) << c.what;
  }
  // Read in the current form, because the first rule makes the saved form of this page fail.
  const std::vector<uint8_t> page1 = ListOf(d.ModeSense(1, PC::kCurrent));
  EXPECT_EQ(d.ModeSelect(page1), "03/0C/00");
  // A list without a page does not match a rule that names page 01, so the same command passes.
  EXPECT_EQ(d.ModeSelect({page1.begin(), page1.begin() + 12}), "ok");  // header and descriptor
  EXPECT_EQ(d.ModeSelect(ListOf(d.ModeSense(3, PC::kCurrent))), "ok");
  EXPECT_EQ(d.Pass(scsi::FormatUnit(false, false, 1)), "03/31/00");
  // 2Fh is the operation code of VERIFY(10): a rule may give a command by name or by number.
  EXPECT_EQ(d.Pass(scsi::Verify10(0, 8)), "04/44/00");
  EXPECT_EQ(d.Pass(scsi::TestUnitReady()), "ok");
  // The driver's own calls are not the programs' commands: its format (07h) and block calls
  // work, as with refuse.
  EXPECT_FALSE(d.Call(fn::kFormat, 0, 0, 1).carry);
  EXPECT_FALSE(d.Call(fn::kUnitInfo, 0).carry);
}

TEST(FailRules, AWholeCommandFailsWhateverItsPageAndTheSaveBitNarrowsModeSelect) {
  Driver d(std::string(kDisk) + "fail = MODE SELECT saved 04/44/00\nfail = 1Ah 03/11/00\n");
  std::vector<uint8_t> data(64);
  EXPECT_EQ(d.Pass(scsi::ModeSense6(1, scsi::PageControl::kCurrent, 64), &data), "03/11/00");
  EXPECT_EQ(d.Pass(scsi::ModeSense6(0x3F, scsi::PageControl::kDefault, 64), &data), "03/11/00");
  // Built by hand, because the 1Ah rule fails each MODE SENSE here and no list can be read back.
  std::vector<uint8_t> header(12, 0);  // header and an empty block descriptor
  header[3] = 8;
  header[10] = 2;  // 512-byte blocks
  // The two selects send the same list and differ only in the save bit, which is what the rule
  // tests.
  EXPECT_EQ(d.Pass(scsi::ModeSelect6(12, true), &header, true), "04/44/00");
  EXPECT_EQ(d.Pass(scsi::ModeSelect6(12, false), &header, true), "ok");
}

TEST(RefusedStop, TheDriversStopFailsWithGeneralFailureAndTheOtherCodesWork) {
  const std::string mo = "[unit 0.0]\ntype = mo\nimage = m.img\n";
  // The pass without the refuse line is the control: it shows that the stop works on this drive,
  // so the failure in the other pass comes from the setting.
  for (const bool refused : {false, true}) {
    SCOPED_TRACE(refused);
    Driver d(mo + (refused ? "refuse = STOP\n" : ""));
    d.rig().CreateImage("m.img", 1024 * 512);
    // BX carries the control code: 12 is the stop, and the calls below use 9 and 0.
    const DriverRequest stop = d.Call(fn::kControl, 0, 12);
    EXPECT_EQ(stop.carry, refused);
    if (refused) {
      EXPECT_EQ(stop.al(), err::kGeneralFailure);
    }
    EXPECT_FALSE(d.Call(fn::kLock, 0, 0, 0).carry);  // unlock
    EXPECT_FALSE(d.Call(fn::kControl, 0, 9).carry);  // ready
    EXPECT_FALSE(d.Call(fn::kControl, 0, 0).carry);  // load
  }
}

TEST(CdRomUnit, IsListedAsType05hRemovableAndReadOnly) {
  // Unit 0.1 is addressed as 08h, both in AL of the driver's calls and as target_lun of a
  // pass-through. The disk at 0.0 is there to show that the two units are told apart.
  Driver d(
      "[unit 0.0]\ntype = disk\nimage = d.img\nblocks = 64\n"
      "[unit 0.1]\ntype = cdrom\nimage = disc.iso\n");
  d.rig().WriteFile("disc.iso", std::string(4 * 2048, 'C'));
  const DriverRequest info = d.Call(fn::kUnitInfo, 0x08, 1);
  ASSERT_FALSE(info.carry);
  EXPECT_EQ(info.bl(), 0x05);
  EXPECT_EQ(info.ax, 2048);
  // DX is the number of the last block, not the count: 4 blocks of 2048 bytes give 3.
  EXPECT_EQ(info.dx, 3);
  EXPECT_EQ(d.Call(fn::kUnitInfo, 0x00, 1).bl(), devtype::kDisk);

  std::vector<uint8_t> inquiry(36);
  ASSERT_EQ(d.Pass(scsi::Inquiry(), &inquiry, false, 0x08), "ok");
  EXPECT_EQ(inquiry[0], 0x05);
  // Bit 7 of INQUIRY byte 1 marks a removable medium.
  EXPECT_EQ(inquiry[1], 0x80);
  // The product field is 16 bytes wide, so the 14-character name is padded with two spaces.
  EXPECT_EQ(std::string(inquiry.begin() + 16, inquiry.begin() + 32), "VIRTUAL CD-ROM  ");

  std::vector<uint8_t> block(2048);
  // CX is the number of blocks and DX the first one, here one block from block 2.
  DriverRequest r = d.Call(fn::kRead, 0x08, 0, 1, 2, block.data());
  ASSERT_FALSE(r.carry);
  EXPECT_EQ(block[0], 'C');
  r = d.Call(fn::kWrite, 0x08, 0, 1, 2, block.data());
  EXPECT_TRUE(r.carry);
  EXPECT_EQ(r.al(), err::kWriteProtect);
  EXPECT_EQ(d.Pass(scsi::FormatUnit(false, false, 0), nullptr, false, 0x08), "07/27/00");
  EXPECT_EQ(d.rig().ReadFile("disc.iso"), std::string(4 * 2048, 'C'));
}

TEST(FixedFields, AreNotChangeableAndStrictModeSelectRefusesChangingThem) {
  // A fixed field is given as page:byte, counted from the page code as byte 0. The checks below
  // add 12 to that number for the header and block descriptor, so 03:14-15 lands on indexes 26 and
  // 27.
  Driver d(std::string(kDisk) + "mode_select = strict\nfixed = 01:3, 03:14-15, block_length\n");
  using PC = scsi::PageControl;
  const std::vector<uint8_t> changeable1 = d.ModeSense(1, PC::kChangeable);
  EXPECT_EQ(changeable1[3], 8);
  EXPECT_EQ(scsi::GetBe24(&changeable1[9]), 0u);  // block length
  EXPECT_EQ(changeable1[12 + 2], 0xFF);           // ARRE, AWRE still changeable
  EXPECT_EQ(changeable1[12 + 3], 0x00);           // retry count
  const std::vector<uint8_t> changeable3 = d.ModeSense(3, PC::kChangeable);
  EXPECT_EQ(changeable3[12 + 12], 0xFF);  // bytes per sector
  EXPECT_EQ(changeable3[12 + 14], 0x00);  // interleave
  EXPECT_EQ(changeable3[12 + 15], 0x00);

  std::vector<uint8_t> page1 = ListOf(d.ModeSense(1, PC::kCurrent));
  std::vector<uint8_t> retries = page1;
  retries[12 + 3] = 3;
  EXPECT_EQ(d.ModeSelect(retries), "05/26/00");
  std::vector<uint8_t> length = page1;
  // The length is the big-endian number in bytes 9 to 11, so 4 in the middle byte turns 000200h
  // into 000400h.
  length[10] = 4;  // 1024-byte blocks
  EXPECT_EQ(d.ModeSelect(length), "05/26/00");
  // Starts again from the unchanged list: strict mode accepts a fixed field sent with its current
  // value, so only the flags differ here.
  std::vector<uint8_t> flags = page1;
  flags[12 + 2] = 0x00;
  EXPECT_EQ(d.ModeSelect(flags), "ok");
  EXPECT_EQ(d.ModeSense(1, PC::kCurrent)[12 + 2], 0x00);
}

TEST(FixedFields, AllLeavesNoChangeableFieldAndLenientSelectsChangeNothing) {
  Driver d(std::string(kDisk) + "fixed = all\n");
  using PC = scsi::PageControl;
  for (const uint8_t page : {1, 2, 3, 4, 5, 6}) {
    const std::vector<uint8_t> c = d.ModeSense(page, PC::kChangeable);
    EXPECT_EQ(scsi::GetBe24(&c[9]), 0u) << "page " << int{page};
    // Skips the page code and page length, which are not mask bytes. For page 1, with length 6, it
    // checks indexes 14 to 19.
    for (size_t i = 12 + 2; i < 12 + 2 + size_t{c[13]}; ++i)
      EXPECT_EQ(c[i], 0) << "page " << int{page};
  }
  std::vector<uint8_t> page1 = ListOf(d.ModeSense(1, PC::kCurrent));
  const std::vector<uint8_t> before = page1;
  page1[10] = 4;
  // Flipping the bits makes the byte differ from the current one whatever its value, so a select
  // that took it would show.
  page1[12 + 2] ^= 0xC0;
  page1[12 + 3] = 1;
  EXPECT_EQ(d.ModeSelect(page1), "ok");
  std::vector<uint8_t> after = ListOf(d.ModeSense(1, PC::kCurrent));
  after[0] = before[0];
  EXPECT_EQ(after, before);
  // The block length sent was not taken: a format keeps 512-byte blocks.
  ASSERT_EQ(d.Pass(scsi::FormatUnit(false, false, 1)), "ok");
  EXPECT_EQ(d.Call(fn::kUnitInfo, 0).ax, 512);
}

TEST(MediumFormat, ABlankMediumHasNoBlocksUntilItIsFormatted) {
  Driver d("[unit 0.0]\ntype = mo\nimage = m.img\nmedium_format = blank\n");
  d.rig().CreateImage("m.img", 2048 * 512);
  using PC = scsi::PageControl;
  DriverRequest info = d.Call(fn::kUnitInfo, 0, 0);
  ASSERT_FALSE(info.carry);
  EXPECT_EQ(info.ax, 0);  // no block length
  EXPECT_EQ(info.ch(), 0);
  EXPECT_EQ(info.dx, 0);  // 0 blocks reads as one block: the last block is 0 either way
  const std::vector<uint8_t> current = d.ModeSense(1, PC::kCurrent);
  EXPECT_EQ(scsi::GetBe24(&current[5]), 0u);
  EXPECT_EQ(scsi::GetBe24(&current[9]), 0u);
  const std::vector<uint8_t> defaults = d.ModeSense(1, PC::kDefault);
  // The default form still gives a length while the current one is 0; the format below ends up
  // with these 512 bytes.
  EXPECT_EQ(scsi::GetBe24(&defaults[9]), 512u);
  std::vector<uint8_t> block(512);
  DriverRequest r = d.Call(fn::kRead, 0, 0, 1, 0, block.data());
  EXPECT_TRUE(r.carry);
  // A block call reports only the driver's general failure; the pass-through below shows the sense
  // behind it.
  EXPECT_EQ(r.al(), err::kGeneralFailure);
  EXPECT_EQ(d.Pass(scsi::Read10(0, 1), &block), "03/31/00");

  ASSERT_EQ(d.Pass(scsi::FormatUnit(false, false, 0)), "ok");
  info = d.Call(fn::kUnitInfo, 0, 0);
  EXPECT_EQ(info.ax, 512);
  EXPECT_EQ(info.dx, 2047);
  EXPECT_FALSE(d.Call(fn::kRead, 0, 0, 1, 0, block.data()).carry);
  // The format is the medium's from now on, also after the machine is started again.
  d.rig().PowerOff();
  EXPECT_EQ(d.Call(fn::kUnitInfo, 0, 0).ax, 512);
}

TEST(MediumFormat, A520ByteFormatIsWhatTheDriverAndTheBlockCallsUse) {
  Driver d(std::string(kDisk) + "medium_format = 520\n");
  const DriverRequest info = d.Call(fn::kUnitInfo, 0, 0);
  ASSERT_FALSE(info.carry);
  EXPECT_EQ(info.ax, 520);
  // The image keeps its 131072 bytes: 131072 / 520 gives 252 whole blocks, so the last is 251.
  EXPECT_EQ(info.dx, 256 * 512 / 520 - 1);
  // The 8 extra bytes of EEh are a guard behind the 1040 that two blocks fill. Moving 512-byte
  // blocks would transfer 1024 bytes and leave the last 16 of the compared range at EEh.
  std::vector<uint8_t> out(2 * 520, 0x5A), in(2 * 520 + 8, 0xEE);
  ASSERT_FALSE(d.Call(fn::kWrite, 0, 0, 2, 7, out.data()).carry);
  ASSERT_FALSE(d.Call(fn::kRead, 0, 0, 2, 7, in.data()).carry);
  EXPECT_EQ(std::vector<uint8_t>(in.begin(), in.begin() + 1040), out);
  EXPECT_EQ(in[1040], 0xEE);
  EXPECT_EQ(scsi::GetBe24(&d.ModeSense(3, scsi::PageControl::kDefault)[9]), 512u);
}

TEST(BlankChecking, SetsBitZeroOfTheHeaderOfAnMoDriveAnsweringPage2Ah) {
  for (const bool on : {false, true}) {
    SCOPED_TRACE(on);
    Driver d(std::string("[unit 0.0]\ntype = mo\nimage = m.img\nmo_kind = M\n") +
             (on ? "blank_checking = yes\n" : ""));
    d.rig().CreateImage("m.img", 1024 * 512);
    std::vector<uint8_t> data(36, 0xEE);
    // The whole answer would be 4 + 8 + 2 + 19 = 33 bytes, so asking for 25 cuts it inside the
    // page and the EEh filling shows where the transfer stopped.
    ASSERT_EQ(d.Pass(scsi::ModeSense6(0x2A, scsi::PageControl::kCurrent, 25), &data), "ok");
    EXPECT_EQ(data[2] & 0x01, on ? 1 : 0);
    EXPECT_EQ(data[12] & 0x3F, 0x2A);
    EXPECT_EQ(data[25], 0xEE);  // 25 bytes asked, 25 answered
  }
}

}  // namespace
}  // namespace zambios::testing
