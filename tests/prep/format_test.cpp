// Format Drive through the program: the typed word, the drive's format commands per device kind,
// the driver's own format as fallback, kind M's page 2Ah after the confirmation, the pending
// pages and their refusal, the scan's list offered only for its own unit, and the restart.
#include "prep/format.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "prep/option_menus.h"
#include "prep/parameter_sets.h"
#include "scsi/commands.h"
#include "tests/prep/prep_rig.h"
#include "tests/support/recording_driver.h"
#include "zambios/driver_request.h"

namespace preptest {
namespace {

constexpr char kDisk[] = "[unit 0.0]\ntype = disk\nimage = d.img\nblocks = 2048\n";
constexpr char kFormatSuccess[] = "The drive is formatted.";
constexpr char kFormatUnit[] = "FFh 0.0.0 cdb 04 ";
constexpr char kDriverFormat[] = "07h 0.0.0 cdb 04 ";

// The screen below the title row (the clock there moves on).
std::vector<std::string> BelowTitle(Rig& rig) {
  std::istringstream in(rig.Screen());
  std::vector<std::string> rows;
  std::string row;
  std::getline(in, row);
  while (std::getline(in, row)) rows.push_back(row);
  return rows;
}

// About box, drive 1, Format Drive, then the typed answer and the key that ends it (none: 0).
void FormatKeys(Rig& rig, const std::string& typed, uint16_t end = kEnter) {
  rig.keys().Keys({kEnter, '1', '4'});
  rig.keys().Text(typed);
  if (end != 0) rig.keys().Key(end);
}

TEST(Format, OnlyTheWordFormatInAnyCaseFormatsAndAnythingElseLeavesTheDriveAndScreenAlone) {
  struct Case {
    const char* typed;
    uint16_t end;
    bool formats;
  };
  const Case cases[] = {{"format", kEnter, true},
                        {"FoRmAt", kEnter, true},
                        {"forma", kEnter, false},
                        {"", kEnter, false},
                        {"form", kEsc, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("typed \"") + c.typed + "\"");
    Rig rig(kDisk);
    rig.keys().Keys({kEnter, '1'});
    ASSERT_FALSE(rig.Run());
    const std::vector<std::string> menu = BelowTitle(rig);
    rig.machine().PowerOff();
    FormatKeys(rig, c.typed, c.end);
    ASSERT_FALSE(rig.Run());
    if (c.formats) {
      EXPECT_TRUE(rig.Shows(kFormatSuccess));
      EXPECT_EQ(rig.LogLines("FFh 0.0.0 cdb 04 10 00 00 01 00 len 4 -> ok").size(), 1u);
    } else {
      EXPECT_EQ(BelowTitle(rig), menu) << "the warning is gone and the menu is back as it was";
      EXPECT_TRUE(rig.LogLines(kFormatUnit).empty());
      EXPECT_TRUE(rig.LogLines(kDriverFormat).empty());
      EXPECT_TRUE(rig.LogLines("FFh 0.0.0 cdb 15").empty());
    }
  }
}

TEST(Format, TheWarningWindowAsksForTheWordBesideItsLastLine) {
  Rig rig(kDisk);
  FormatKeys(rig, "forma", 0);
  ASSERT_FALSE(rig.Run());
  // White on red, the word's field black on light grey, the shadow black over the desktop.
  const std::string window = std::string(14, ' ') + std::string(51, 'w');
  zamtest::ExpectRows(
      rig.pc(), 8,
      {"▒▒▒▒▒▒▒│  3 │ ┌─ FORMAT WARNING ────────────────────────────────┐▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒",
       "▒▒▒▒▒▒▒│  4 │ │                                                 │▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒",
       "▒▒▒▒▒▒▒└──────│Formatting erases every block of the drive:      │▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒",
       "▒▒▒▒▒▒▒▒▒▒▒▒▒▒│its partitions and all data on it are lost.      │▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒",
       "▒▒▒▒▒▒▒▒▒▒▒▒▒▒│ESC leaves the drive as it is.                   │▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒",
       "▒▒▒▒▒▒▒▒▒▒▒▒▒▒│To format it, type FORMAT and Enter:    forma    │▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒",
       "▒▒▒▒▒▒▒▒▒▒▒▒▒▒│                                                 │▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒",
       "▒▒▒▒▒▒▒▒▒▒▒▒▒▒└─────────────────────────────────────────────────┘▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒",
       "▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒"},
      {{{'w', 0x4F}, {'f', 0x70}, {'s', 0x00}},
       {"", window + "ss", window + "ss", window + "ss", window + "ss",
        std::string(14, ' ') + std::string(41, 'w') + std::string(6, 'f') + "wwwwss", window + "ss",
        window + "ss", std::string(16, ' ') + std::string(51, 's')}});
  EXPECT_EQ(pc::ScreenRow(rig.pc(), 24),
            " Format drive One:  ZAMSIM   VIRTUAL DISK     1.00" + std::string(30, ' '));
}

TEST(Format, ARefusedFormatUnitFallsBackToTheDriversFormatWhoseFailureIsShown) {
  struct Case {
    uint16_t drive;
    std::vector<const char*> shown;
    bool restarts;
  };
  const Case cases[] = {
      {'1', {kFormatSuccess}, true},
      {'2', {"The drive was not formatted: error 12.", "General Failure"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown[0]);
    Rig rig(Example("refuses-format-unit.ini"));
    const std::string unit = c.drive == '1' ? "0.0.0" : "0.1.0";
    rig.keys().Keys({kEnter, c.drive, '4'});
    rig.keys().Text("FORMAT");
    rig.keys().Key(kEnter);
    ASSERT_FALSE(rig.Run());
    for (const char* text : c.shown) EXPECT_TRUE(rig.Shows(text)) << text;
    EXPECT_EQ(rig.LogLines("FFh " + unit + " cdb 04 10 00 00 01 00 len 4 -> error 02h").size(), 1u);
    EXPECT_EQ(rig.LogLines("07h " + unit + " cdb 04 00 00 00 01 00").size(), 1u) << "interleave 1";
    rig.machine().PowerOff();

    // The alert, back out of the menus: a formatted drive restarts the machine.
    rig.keys().Keys({kEnter, c.drive, '4'});
    rig.keys().Text("FORMAT");
    rig.keys().Keys({kEnter, kEnter, kEsc, kEsc});
    if (c.restarts) rig.keys().Key(kEnter);
    ASSERT_TRUE(rig.Run()) << rig.Screen();
    EXPECT_EQ(rig.outcome().restarted, c.restarts);
  }
}

// A screen as the display was sent it, below the title row, trailing blanks left out.
std::vector<std::string> ShownBelowTitle(const std::string& shown) {
  std::istringstream in(shown);
  std::vector<std::string> rows;
  std::string row;
  std::getline(in, row);
  while (std::getline(in, row)) rows.push_back(row.substr(0, row.find_last_not_of(' ') + 1));
  return rows;
}

// A format takes minutes on a real drive: the window that says so, and under /DBUG the status
// line that names the command, are on the display when each format command reaches the driver,
// not only once it has answered.
TEST(Format, TheFormattingWindowIsShownWhileEachFormatCommandRuns) {
  Rig rig(Example("refuses-format-unit.ini"));
  rig.keys().Keys({kEnter, '1', '4'});
  rig.keys().Text("FORMAT");
  rig.keys().Key(kEnter);
  zamtest::ScriptedScreen& screen = rig.machine().screen();
  screen.KeepScreens();
  pc::Pc& m = rig.machine().Boot("ZAMPREP.EXE", "/DBUG");
  std::vector<std::string> at_format_unit, at_driver_format;
  const pc::InterruptHandler driver = m.interrupts().Get(zambios::kDriverInterrupt);
  m.interrupts().Set(zambios::kDriverInterrupt, [&](pc::Registers& r) {
    const std::string shown = screen.shown().empty() ? "" : screen.shown().back();
    const auto* cdb = static_cast<const uint8_t*>(r.ds_di);
    if (r.ah() == zambios::fn::kPassThrough && cdb != nullptr && cdb[0] == scsi::op::kFormatUnit) {
      at_format_unit.push_back(shown);
    }
    if (r.ah() == zambios::fn::kFormat) at_driver_format.push_back(shown);
    driver(r);
  });
  ASSERT_FALSE(rig.Run("/DBUG"));
  EXPECT_TRUE(rig.Shows(kFormatSuccess));
  ASSERT_EQ(at_format_unit.size(), 1u);
  ASSERT_EQ(at_driver_format.size(), 1u);

  std::string desk;
  for (int col = 0; col < 80; ++col) desk += "▒";
  std::vector<std::string> expected = {
      desk,
      desk,
      "▒▒▒┌───────────── Drives ──────────────┐▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒",
      "▒▒▒│  1 │ ZAMSIM  NO FORMAT UNIT  1.00 │▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒",
      "▒▒▒│  2┌────── Format Options ────────┐│▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒",
      "▒▒▒└───│  1 │ Configuration Options   │┘▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒",
      "▒▒▒▒▒▒▒│  2 │ Scan Options            │▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒",
      "▒▒▒▒▒▒▒│  3 │ ┌─────────────────────────────────────────────────┐▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒",
      "▒▒▒▒▒▒▒│  4 │ │                                                 │▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒",
      "▒▒▒▒▒▒▒└──────│                                                 │▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒",
      "▒▒▒▒▒▒▒▒▒▒▒▒▒▒│          Drive One is being formatted.          │▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒",
      "▒▒▒▒▒▒▒▒▒▒▒▒▒▒│                                                 │▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒",
      "▒▒▒▒▒▒▒▒▒▒▒▒▒▒│               Please stand by ...               │▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒",
      "▒▒▒▒▒▒▒▒▒▒▒▒▒▒│                                                 │▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒",
      "▒▒▒▒▒▒▒▒▒▒▒▒▒▒│                                                 │▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒",
      "▒▒▒▒▒▒▒▒▒▒▒▒▒▒└─────────────────────────────────────────────────┘▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒",
  };
  for (int row = 0; row < 7; ++row) expected.push_back(desk);
  expected.emplace_back();  // the status line
  const struct {
    const std::string& shown;
    const char* status;
  } commands[] = {{at_format_unit[0], " SCSI Format Operation"},
                  {at_driver_format[0], " MORV Format Operation"}};
  for (const auto& c : commands) {
    expected.back() = c.status;
    const std::vector<std::string> rows = ShownBelowTitle(c.shown);
    ASSERT_EQ(rows.size(), expected.size()) << c.shown;
    for (size_t row = 0; row < rows.size(); ++row) {
      EXPECT_EQ(rows[row], expected[row]) << "row " << row + 1 << " of\n" << c.shown;
    }
  }
}

TEST(Format, UnderDbugFormatUnitIsPrintedWithTheFirstBytesOfItsList) {
  Rig rig(std::string("[machine]\nlpt1 = lpt1.txt\n") + kDisk);
  FormatKeys(rig, "FORMAT");
  // The status line says which format runs, until the stack display takes it back.
  rig.machine().screen().KeepScreens();
  ASSERT_FALSE(rig.Run("/DBUG"));
  EXPECT_TRUE(rig.Shows(kFormatSuccess));
  EXPECT_TRUE(rig.machine().screen().Seen("SCSI Format Operation"));
  rig.machine().PowerOff();
  EXPECT_EQ(rig.machine().ReadFile("lpt1.txt"),
            "\r\nCDB:\r\n     04 10 00 00 01 00\r\nBUFFER:\r\n 00 00 00 00 00 00 00 00\r\n\r\n");

  // The driver's own format after a refused FORMAT UNIT says so in its turn.
  Rig refusing(Example("refuses-format-unit.ini"));
  FormatKeys(refusing, "FORMAT");
  refusing.machine().screen().KeepScreens();
  ASSERT_FALSE(refusing.Run("/DBUG"));
  EXPECT_TRUE(refusing.Shows(kFormatSuccess));
  EXPECT_TRUE(refusing.machine().screen().Seen("MORV Format Operation"));
}

// The media of the example's optical drives.
void InsertOpticalMedia(Rig& rig) {
  for (const char* image : {"mo-s.img", "mo-h.img", "mo-m.img", "mo-r.img", "mo-m-ebc.img"}) {
    rig.machine().CreateImage(image, 4096 * 512);
  }
}

TEST(Format, OpticalKindsFormatWithFmtDataAndNoInterleaveAndTheDriverFormatWithParameter0) {
  struct Case {
    const char* what;
    uint16_t drive;
    const char* format_unit;
    const char* driver_format;
  };
  const Case cases[] = {
      {"a disk", '6', "10 00 00 01 00", "00 00 00 01 00"},
      {"kind S", '1', "10 00 00 00 00", "00 00 00 00 00"},
      {"kind H", '2', "10 00 00 00 00", "00 00 00 00 00"},
      {"kind R", '4', "10 00 00 00 00", "00 00 00 00 00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Every drive refuses FORMAT UNIT, so that the driver's format follows.
    std::string ini = Example("optical-kinds.ini");
    const std::string refusal = "\nrefuse = FORMAT UNIT";
    for (size_t at = 0; (at = ini.find("\nmo_kind", at)) != std::string::npos;) {
      ini.insert(at, refusal);
      at += refusal.size() + 1;
    }
    Rig rig(ini + "[unit 1.0]\ntype = disk\nimage = d.img\nblocks = 2048\nrefuse = FORMAT UNIT\n");
    InsertOpticalMedia(rig);
    rig.keys().Keys({kEnter, c.drive, '4'});
    rig.keys().Text("format");
    rig.keys().Key(kEnter);
    ASSERT_FALSE(rig.Run());
    EXPECT_TRUE(rig.Shows(kFormatSuccess));
    EXPECT_EQ(rig.LogLines(std::string("cdb 04 ") + c.format_unit + " len 4").size(), 1u);
    EXPECT_EQ(rig.LogLines(std::string(" cdb 04 ") + c.driver_format + " len 0 -> ok").size(), 1u);
  }
}

TEST(Format, KindMSetsPage2AhOnlyOnceTheFormatIsConfirmed) {
  Rig rig(Example("optical-kinds.ini"));
  InsertOpticalMedia(rig);
  rig.keys().Keys({kEnter, '3', '4'});
  ASSERT_FALSE(rig.Run());
  EXPECT_TRUE(rig.Shows("This is a MaxOptix Tahiti."));
  rig.machine().PowerOff();

  // ESC at the warning: the drive is untouched.
  rig.keys().Keys({kEnter, '3', '4', kEsc, kEsc});
  ASSERT_FALSE(rig.Run());
  EXPECT_TRUE(rig.LogLines("cdb 1A 00 2A").empty());
  EXPECT_TRUE(rig.LogLines("cdb 15").empty());
  EXPECT_TRUE(rig.LogLines(kFormatUnit).empty());
  rig.machine().PowerOff();

  // Confirmed: the page (33 bytes asked for) and back with its block descriptor and 25 bytes,
  // then the format.
  rig.keys().Keys({kEnter, '3', '4', kEnter});
  rig.keys().Text("FORMAT");
  rig.keys().Key(kEnter);
  ASSERT_FALSE(rig.Run());
  EXPECT_TRUE(rig.Shows(kFormatSuccess));
  std::vector<std::string> sent;
  for (const std::string& line : rig.LogLines("FFh 0.2.0 cdb ")) {
    if (line.find("cdb 1A 00 2A") != std::string::npos ||
        line.find("cdb 15") != std::string::npos || line.find("cdb 04") != std::string::npos) {
      sent.push_back(line.substr(0, line.find(" ->")));
    }
  }
  EXPECT_EQ(sent, (std::vector<std::string>{"FFh 0.2.0 cdb 1A 00 2A 00 21 00 len 33",
                                            "FFh 0.2.0 cdb 15 11 00 00 21 00 len 33",
                                            "FFh 0.2.0 cdb 04 10 00 00 00 00 len 4"}));
}

// Page 2Ah goes back with b + 25 bytes only when the drive sent that many: a shorter page would
// go back with zeros for the fields it lacks.
TEST(Format, KindMSendsPage2AhBackOnlyWhenTheDriveGaveAllOfIt) {
  struct Case {
    const char* what;
    uint8_t page_length;
    size_t selects;
  };
  for (const Case& c : {Case{"the whole page", 0x13, 1}, Case{"a shorter page", 0x0A, 0}}) {
    SCOPED_TRACE(c.what);
    zamtest::RecordingDriver driver;
    constexpr uint8_t kUnit = 0x10;  // target 2
    driver.AddUnit(kUnit, 4096);
    // Header, a block descriptor of 512-byte blocks, page 2Ah's code and length, its fields.
    std::vector<uint8_t> answer = {static_cast<uint8_t>(3 + 8 + 2 + c.page_length), 0, 0, 8};
    answer.insert(answer.end(), {0, 0, 0, 0, 0, 0, 2, 0, 0x2A, c.page_length});
    answer.resize(answer.size() + c.page_length, 0xEE);
    driver.unit(kUnit).AnswerModeSense(0x2A, answer);
    Rig rig("[driver]\npresent = no\n");
    rig.machine().Use(driver);
    rig.keys().Key(kEnter);  // "MaxOptix Tahiti": go on
    rig.machine().Run([&](pc::Pc&) {
      SessionRig sr(rig);
      prep::Session& s = sr.session();
      ASSERT_EQ(s.drives.count(), 1);
      s.mo_kind = drive::MoKind::kM;
      EXPECT_THROW(prep::FormatDrive(s, true), pc::ScriptExhausted);
      EXPECT_TRUE(rig.Shows(kFormatSuccess));
    });
    std::vector<zamtest::DriverCall> reads;
    for (const zamtest::DriverCall& call : driver.Commands(0x1A)) {
      if ((call.cdb[2] & 0x3F) == 0x2A) reads.push_back(call);
    }
    ASSERT_EQ(reads.size(), 1u) << "page 2Ah read once";
    EXPECT_EQ(reads[0].cdb[4], 33) << "33 bytes asked for";
    const std::vector<zamtest::DriverCall> selects = driver.Commands(0x15);
    ASSERT_EQ(selects.size(), c.selects);
    if (c.selects > 0) {
      EXPECT_EQ(selects[0].data_out.size(), 33u);
    }
    EXPECT_EQ(driver.unit(kUnit).formats, 1) << "the format goes on either way";
  }
}

// The page 2Ah bytes a kind M drive gets back depend on its header's blank-checking bit: with it
// page bytes 5-10 are cleared, without it page byte 12.
TEST(Format, KindMClearsThePage2AhFieldsItsBlankCheckingBitSelects) {
  struct Case {
    uint16_t drive;
    const char* image;
    const char* sent;
  };
  const Case cases[] = {
      {'3', "mo-m.img",
       " 00 00 00 08 00 00 00 00 00 00 02 00 2A 13 EE 00 00 EE EE EE EE EE EE EE 00 EE EE EE "
       "EE EE EE EE EE"},
      {'5', "mo-m-ebc.img",
       " 00 00 00 08 00 00 00 00 00 00 02 00 2A 13 EE 00 00 00 00 00 00 00 00 EE EE EE EE EE "
       "EE EE EE EE EE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.image);
    Rig rig("[machine]\nlpt1 = lpt1.txt\n" + Example("optical-kinds.ini"));
    InsertOpticalMedia(rig);
    // The drive's page 2Ah as saved: every field EEh.
    rig.machine().WriteFile(std::string(c.image) + ".state",
                            "zam unit state 1\nblock_length 0\nblocks 0\nspares_used 0\ngrown\n"
                            "page 2a13" +
                                std::string(38, 'e') + "\nend\n");
    rig.keys().Keys({kEnter, c.drive, '4', kEnter});
    rig.keys().Text("FORMAT");
    rig.keys().Key(kEnter);
    ASSERT_FALSE(rig.Run("/DBUG"));
    EXPECT_TRUE(rig.Shows(kFormatSuccess));
    rig.machine().PowerOff();
    const std::string printed = rig.machine().ReadFile("lpt1.txt");
    const std::string cdb = "CDB:\r\n     15 11 00 00 21 00\r\nBUFFER:\r\n";
    const size_t at = printed.find(cdb);
    ASSERT_NE(at, std::string::npos) << printed;
    EXPECT_EQ(
        printed.substr(at + cdb.size(), printed.find('\r', at + cdb.size()) - at - cdb.size()),
        c.sent);
  }
}

// The table's save left pages unsent (the drive refused them): the format sends them first, and
// on a second refusal asks whether to format anyway, in words that follow the drive's sense key.
TEST(Format, RefusedPendingPagesAskWhetherToFormatWithoutThem) {
  struct Case {
    std::string ini;
    uint16_t drive;
    const char* question;
    uint16_t answer;
    bool formats;
  };
  const std::string refusing = std::string(kDisk) + "refuse = MODE SELECT\n";
  const Case cases[] = {
      {refusing, '1', "The drive did not accept its new settings.", '1', true},
      {refusing, '1', "The drive did not accept its new settings.", kEsc, false},
      {Example("select-medium-error.ini"), '1',
       "The drive refused its new settings with a medium error.", '1', true},
      {Example("select-medium-error.ini"), '2',
       "The drive refused its new settings with a hardware error.", kEsc, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.question);
    const std::string unit = c.drive == '1' ? "0.0.0" : "0.1.0";
    // The table: the retry count to 3, saved; the drive refuses the save (an alert).
    auto to_question = [&](Rig& rig) {
      rig.keys().Keys({kEnter, c.drive, '1', '1', kDown, kDown, kEnter, kEnter});
      rig.keys().Text("3");
      rig.keys().Keys({kEnter, kEsc, '1', kEnter});
    };
    Rig rig(c.ini);
    to_question(rig);
    ASSERT_FALSE(rig.Run());
    EXPECT_TRUE(rig.Shows(c.question));
    EXPECT_TRUE(rig.Shows("Format Anyway: the drive is formatted with the"));
    // Page 1 twice by the save (the second time with its page length cleared), then by the
    // format whole and as header and block descriptor alone.
    EXPECT_EQ(rig.LogLines("FFh " + unit + " cdb 15 11 00 00 14 00 len 20 -> error 02h").size(),
              3u);
    EXPECT_EQ(rig.LogLines("FFh " + unit + " cdb 15 11 00 00 0C 00 len 12 -> error 02h").size(),
              1u);

    Rig answered(c.ini);
    to_question(answered);
    answered.keys().Key(c.answer);
    ASSERT_FALSE(answered.Run());
    EXPECT_EQ(answered.LogLines("FFh " + unit + " cdb 04").size(), c.formats ? 1u : 0u);
    EXPECT_TRUE(
        answered.Shows(c.formats ? kFormatSuccess : "The drive was not formatted: error 2."));
  }
}

// Format Drive on drive 1 of a session that `prepare` sets up, the word typed after the keys
// given; the script ends at the format's last alert, where `check` looks at the session.
void FormatInSession(Rig& rig, const std::vector<uint16_t>& before,
                     const std::function<void(prep::Session&)>& prepare,
                     const std::function<void(prep::Session&)>& check) {
  for (uint16_t key : before) rig.keys().Key(key);
  rig.keys().Text("FORMAT");
  rig.keys().Key(kEnter);
  rig.machine().Run([&](pc::Pc&) {
    SessionRig sr(rig);
    prep::Session& s = sr.session();
    prep::LoadDriveSettings(s);
    prepare(s);
    EXPECT_THROW(prep::FormatDrive(s, false), pc::ScriptExhausted);
    EXPECT_TRUE(rig.Shows(kFormatSuccess));
    check(s);
  });
}

TEST(Format, TheScanListIsOfferedOnlyForTheUnitAndBlockSizeItWasMadeOn) {
  struct Case {
    const char* what;
    bool comp_scan_done;
    int owner_target;
    uint16_t owner_block_size;
    bool offered;
  };
  const Case cases[] = {
      {"this unit's list", true, 0, 512, true},
      {"another unit's list", true, 1, 512, false},
      {"a list of another block size", true, 0, 1024, false},
      {"no write and compare scan", false, 0, 512, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Rig rig(std::string(kDisk) + "[unit 0.1]\ntype = disk\nimage = e.img\nblocks = 2048\n");
    // Offered: "use scan?" answered with button 2.
    const std::vector<uint16_t> before =
        c.offered ? std::vector<uint16_t>{'2'} : std::vector<uint16_t>{};
    FormatInSession(
        rig, before,
        [&](prep::Session& s) {
          s.comp_scan_done = c.comp_scan_done;
          s.remap.set_entry(1, 100);
          s.remap.set_entry(2, 200);
          s.remap.set_length_field(8);
          s.remap_owner = {true, drive::MakeUnitAddress(0, c.owner_target, 0), c.owner_block_size};
        },
        [&](prep::Session& s) {
          EXPECT_TRUE(s.remap.empty()) << "a good format empties the list";
          EXPECT_FALSE(s.comp_scan_done);
        });
    EXPECT_EQ(rig.LogLines(std::string(kFormatUnit) + "10 00 00 01 00 len 12").size(),
              c.offered ? 1u : 0u)
        << "the list goes with the format";
    EXPECT_EQ(rig.machine().ReadFile("d.img.state").find("grown 100 200\n") != std::string::npos,
              c.offered);
  }
}

TEST(Format, ABlankMediumGetsItsFiguresFromTheFormat) {
  Rig rig(Example("blank-medium.ini"));
  FormatInSession(
      rig, {},
      [](prep::Session& s) {
        EXPECT_EQ(s.unit().reported_block_size, 0);
        EXPECT_EQ(s.sets.fc_new.block_size, 0);
        EXPECT_TRUE(prep::OddBlocks(s.unit(), s.sets.fc_new)) << "no scans before the format";
      },
      [](prep::Session& s) {
        EXPECT_EQ(s.unit().block_size, 512);
        EXPECT_EQ(s.unit().blocks, 65535);
        EXPECT_EQ(s.sets.fc_new.block_size, 512);
        EXPECT_EQ(s.sets.fc_new.blocks, 65535);
        EXPECT_FALSE(s.no_block_size);
        EXPECT_FALSE(prep::OddBlocks(s.unit(), s.sets.fc_new));
      });
}

TEST(Format, TheCapacityModelKeepsItsReadCapacityFiguresAfterAFormat) {
  Rig rig(Example("nec-capacity.ini"));
  // The example's drive is scanned and erased over the blocks READ CAPACITY gives, before the
  // format and after it.
  FormatInSession(
      rig, {},
      [](prep::Session& s) {
        ASSERT_EQ(s.unit().blocks, 63487);
        EXPECT_FALSE(prep::OddBlocks(s.unit(), s.sets.fc_new));
      },
      [](prep::Session& s) {
        EXPECT_EQ(s.unit().blocks, 63487) << "not the driver's 65535";
        EXPECT_EQ(s.sets.fc_new.blocks, 63487);
        EXPECT_FALSE(prep::OddBlocks(s.unit(), s.sets.fc_new));
      });
}

TEST(Format, AGoodFormatReadsTheUnitAgainAndForgetsItsPartitionsAndPendingBlockSize) {
  Rig rig(kDisk);
  FormatInSession(
      rig, {},
      [](prep::Session& s) {
        // A new block size saved, waiting for its format: no block count meanwhile.
        s.sets.fc_new.block_size = 1024;
        ASSERT_EQ(prep::SaveFormatConfig(s), 0);
        s.sets.fc_new.blocks = 0;
        s.resend_pages = false;
        s.unit().partition_count = 3;
        EXPECT_TRUE(prep::OddBlocks(s.unit(), s.sets.fc_new));
      },
      [](prep::Session& s) {
        EXPECT_EQ(s.unit().block_size, 1024);
        EXPECT_EQ(s.unit().blocks, 1023);
        EXPECT_EQ(s.sets.fc_new.block_size, 1024);
        EXPECT_EQ(s.sets.fc_new.blocks, 1023);
        EXPECT_EQ(s.unit().partition_count, 0);
        EXPECT_TRUE(s.drive_formatted);
        EXPECT_FALSE(prep::OddBlocks(s.unit(), s.sets.fc_new)) << "scans are allowed again";
      });
}

}  // namespace
}  // namespace preptest
