// The configuration table and the restores through the program: the table of a disk and of an
// optical drive, editing with the keys that move and the inputs that keep a value, the save that
// formats at once, a save that sends nothing, and restores that write or leave the drive alone.
#include "prep/config_table.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "prep/format.h"
#include "prep/option_menus.h"
#include "prep/parameter_sets.h"
#include "tests/prep/prep_rig.h"

namespace preptest {
namespace {

constexpr char kTableDisk[] = "[unit 0.0]\ntype = disk\nimage = d.img\nblocks = 2048\n";
constexpr char kSaveQuestion[] = "Save the new settings in the drive?";
constexpr char kFormatted[] = "The drive is formatted.";

// The table window of a disk, with the desktop beside it.
const std::vector<std::string> kDiskTable = {
    "▒▒▒▒╔════════════════╦═════════╦═════════╦═════════╦═════════╦═════════════╗▒▒▒▒",
    "▒▒▒▒║    Setting     ║   New   ║ Current ║  Saved  ║ Default ║ Changeable  ║▒▒▒▒",
    "▒▒▒▒╠════════════════╬═════════╬═════════╬═════════╬═════════╬═════════════╣▒▒▒▒",
    "▒▒▒▒║Block Size      ║ 512     ║ 512     ║ 512     ║ 512     ║    YES      ║▒▒▒▒",
    "▒▒▒▒║Interleave      ║ 1       ║ 1       ║ 1       ║ 1       ║    YES      ║▒▒▒▒",
    "▒▒▒▒║ARRE (reads)    ║ ON      ║ ON      ║ ON      ║ ON      ║    YES      ║▒▒▒▒",
    "▒▒▒▒║AWRE (writes)   ║ ON      ║ ON      ║ ON      ║ ON      ║    YES      ║▒▒▒▒",
    "▒▒▒▒║Retry Count     ║ 8       ║ 8       ║ 8       ║ 8       ║    YES      ║▒▒▒▒",
    "▒▒▒▒╚════════════════╩═════════╩═════════╩═════════╩═════════╩═════════════╝▒▒▒▒"};

// The table in light grey on black, the edited field's value black on light grey.
zamtest::AttrRows TableColours(int edited_row) {
  zamtest::AttrRows attrs{{{'t', 0x07}, {'f', 0x70}}, {}};
  for (int row = 0; row < 9; ++row) {
    std::string cells = std::string(4, ' ') + std::string(72, 't');
    if (row == edited_row) cells.replace(23, 7, std::string(7, 'f'));
    attrs.rows.push_back(cells);
  }
  return attrs;
}

// About box, drive 1, Configuration Options, the table.
void TableKeys(Rig& rig) { rig.keys().Keys({kEnter, '1', '1', '1'}); }

// From the block size field to the retry count, which becomes 3; then ESC ends the editing.
void RetryTo3(Rig& rig) {
  rig.keys().Keys({kDown, kDown, kEnter, kEnter});
  rig.keys().Text("3");
  rig.keys().Keys({kEnter, kEsc});
}

// Runs `body` on a session of drive 1 with its settings loaded, as its menu loads them.
void InSettings(Rig& rig, const std::function<void(prep::Session&)>& body) {
  rig.machine().Run([&](pc::Pc&) {
    SessionRig sr(rig);
    prep::LoadDriveSettings(sr.session());
    body(sr.session());
  });
}

TEST(ConfigTable, TheTableShowsEveryFormAndWhatTheDriveLetsChange) {
  struct Case {
    const char* what;
    std::string ini;
    std::vector<std::string> rows;
    std::string hint;  // of the first field the drive lets change
    int edited_row;    // in the band: the row of that field
  };
  const Case cases[] = {
      {"a disk", kTableDisk, kDiskTable,
       " Bytes per block, a multiple of 128 (512 for most drives).  Then Enter.", 3},
      {"an optical drive of kind S: no interleave, no ARRE, no saved form",
       "[unit 0.0]\ntype = mo\nimage = o.img\nproduct = \"DEMO MO 650 S\"\nmo_kind = S\n",
       {"▒▒▒▒╔════════════════╦═════════╦═════════╦═════════╦═════════╦═════════════╗▒▒▒▒",
        "▒▒▒▒║    Setting     ║   New   ║ Current ║  Saved  ║ Default ║ Changeable  ║▒▒▒▒",
        "▒▒▒▒╠════════════════╬═════════╬═════════╬═════════╬═════════╬═════════════╣▒▒▒▒",
        "▒▒▒▒║Block Size      ║ 512     ║ 512     ║ ---     ║ 512     ║    NO       ║▒▒▒▒",
        "▒▒▒▒║Interleave      ║ ---     ║ ---     ║ ---     ║ ---     ║    NO       ║▒▒▒▒",
        "▒▒▒▒║ARRE (reads)    ║ ---     ║ ---     ║ ---     ║ ---     ║    NO       ║▒▒▒▒",
        "▒▒▒▒║AWRE (writes)   ║ ON      ║ ON      ║ ---     ║ ON      ║    YES      ║▒▒▒▒",
        "▒▒▒▒║Retry Count     ║ 8       ║ 8       ║ ---     ║ 8       ║    YES      ║▒▒▒▒",
        "▒▒▒▒╚════════════════╩═════════╩═════════╩═════════╩═════════╩═════════════╝▒▒▒▒"},
       " ON: the drive reassigns blocks it writes badly.  Space or Up/Down change.",
       6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Rig rig(c.ini);
    rig.machine().CreateImage("o.img", 4096 * 512);
    TableKeys(rig);
    ASSERT_FALSE(rig.Run());
    zamtest::ExpectRows(rig.pc(), 11, c.rows, TableColours(c.edited_row));
    zamtest::ExpectRows(
        rig.pc(), 23,
        {c.hint, " The drive's settings.  Up/Down move, Enter takes a value, ESC ends."});
  }
}

TEST(ConfigTable, ADriveThatLetsNothingChangeShowsTheTableUntilAKey) {
  Rig rig(Example("nothing-changeable.ini"));
  TableKeys(rig);
  ASSERT_FALSE(rig.Run());
  std::vector<std::string> rows = kDiskTable;
  for (size_t i = 3; i <= 7; ++i) rows[i].replace(rows[i].find("YES "), 4, "NO  ");
  zamtest::ExpectRows(rig.pc(), 11, rows, TableColours(-1));
  EXPECT_FALSE(rig.Shows("Bytes per block")) << "no field is edited";
  rig.machine().PowerOff();
  TableKeys(rig);
  rig.keys().Key('x');
  ASSERT_FALSE(rig.Run());
  EXPECT_TRUE(rig.Shows("Drive One - ZAMSIM  :  its settings.")) << "the key closed it";
}

TEST(ConfigTable, UnusualFiguresAreNamedBeforeTheTable) {
  struct Case {
    const char* example;
    std::vector<std::string> block_size_row;
  };
  const Case cases[] = {
      // Function 05h gives no block size: the drive's default stands in for it.
      {"blank-medium.ini",
       {"▒▒▒▒║Block Size      ║ 0       ║ 0       ║ 0       ║ 512     ║    YES      ║▒▒▒▒"}},
      {"disk-520-bytes.ini",
       {"▒▒▒▒║Block Size      ║ 520     ║ 520     ║ 520     ║ 512     ║    YES      ║▒▒▒▒"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.example);
    Rig rig(Example(c.example));
    TableKeys(rig);
    ASSERT_FALSE(rig.Run());
    EXPECT_TRUE(rig.Shows("Unusual Device Information Encountered."));
    rig.machine().PowerOff();
    TableKeys(rig);
    rig.keys().Key(kEnter);
    ASSERT_FALSE(rig.Run());
    zamtest::ExpectRows(rig.pc(), 14, c.block_size_row);
  }
}

// ARRE and AWRE are switches: another value in any of the five sets counts as off there, not
// only on screen, so a save never writes it back as a bit pattern. The menus after the table
// have single frames.
TEST(ConfigTable, SwitchValuesOtherThan0And1AreOffInTheSetsAndSingleFramesFollow) {
  Rig rig(kTableDisk);
  // ESC leaves the editing at once; the new AWRE is now off, not on as the current one: ESC
  // again cancels the save.
  rig.keys().Keys({kEsc, kEsc});
  InSettings(rig, [&](prep::Session& s) {
    s.sets.fc_sav.arre = 2;
    s.sets.fc_def.awre = 0xFF;
    s.sets.fc_new.awre = 7;
    EXPECT_EQ(s.g.state.options.border, 10) << "as start-up leaves it";
    prep::ConfigTable(s);
    EXPECT_EQ(s.g.state.options.border, 1);
    EXPECT_EQ(s.sets.fc_sav.arre, 0);
    EXPECT_EQ(s.sets.fc_def.awre, 0);
    EXPECT_EQ(s.sets.fc_new.awre, 0);
    EXPECT_EQ(s.sets.fc_cur.arre, 1) << "a switch that is on stays on";
  });
}

TEST(ConfigTable, ChangingOnlyTheRetryCountSavesItAndFormatsWithoutTheWarning) {
  Rig rig(kTableDisk);
  TableKeys(rig);
  RetryTo3(rig);
  ASSERT_FALSE(rig.Run());
  EXPECT_TRUE(rig.Shows(kSaveQuestion));
  EXPECT_TRUE(rig.Shows("The drive is then FORMATTED at once, without"));
  EXPECT_TRUE(rig.Shows("Save the new settings of ZAMSIM   VIRTUAL DISK    ?")) << "the status";
  EXPECT_TRUE(rig.LogLines("FFh 0.0.0 cdb 15").empty()) << "nothing is sent before the answer";
  rig.machine().PowerOff();

  // Button 1: no FORMAT WARNING waits for a word, the format's alert comes at once.
  TableKeys(rig);
  RetryTo3(rig);
  rig.keys().Key('1');
  ASSERT_FALSE(rig.Run());
  EXPECT_TRUE(rig.Shows(kFormatted));
  EXPECT_EQ(rig.LogLines("FFh 0.0.0 cdb 15 11 00 00 14 00 len 20 -> ok").size(), 1u);
  EXPECT_EQ(rig.LogLines("FFh 0.0.0 cdb 15 11 00 00 24 00 len 36 -> ok").size(), 1u);
  EXPECT_EQ(rig.LogLines("FFh 0.0.0 cdb 04 10 00 00 01 00 len 4 -> ok").size(), 1u);
  rig.machine().PowerOff();
  EXPECT_NE(rig.machine().ReadFile("d.img.state").find("page 0106c00300000000\n"),
            std::string::npos)
      << "the drive saved retry count 3";

  // No keys were queued for the warning: the alert takes one key, the menus the rest, and the
  // end restarts the machine.
  Rig fresh(kTableDisk);
  TableKeys(fresh);
  RetryTo3(fresh);
  fresh.keys().Keys({'1', kEnter, kEsc, kEsc, kEsc, kEnter});
  ASSERT_TRUE(fresh.Run()) << fresh.Screen();
  EXPECT_TRUE(fresh.outcome().restarted);
  EXPECT_TRUE(fresh.keys().ScriptDone());
}

TEST(ConfigTable, InputsOutsideAFieldKeepItsValueAndATypedMinusOneGoesOn) {
  Rig rig(kTableDisk);
  TableKeys(rig);
  rig.keys().Text("70000");  // above 65535
  rig.keys().Key(kEnter);
  rig.keys().Text("-1");  // told apart from ESC: the field keeps 1 and the editing goes on
  rig.keys().Keys({kEnter, kEnter, kEnter});
  rig.keys().Text("256");  // above 255
  rig.keys().Key(kEnter);
  // Ctrl-O at the start of the field: the input answers -3, which keeps the value too.
  rig.keys().Key(0x180F);
  ASSERT_FALSE(rig.Run());
  zamtest::ExpectRows(rig.pc(), 11, kDiskTable);  // every value kept
  EXPECT_TRUE(rig.Shows("Bytes per block, a multiple of 128")) << "back at the block size";
  rig.machine().PowerOff();

  // Nothing changed: ESC ends the table without a question.
  TableKeys(rig);
  rig.keys().Text("70000");
  rig.keys().Keys({kEnter, kEsc});
  ASSERT_FALSE(rig.Run());
  EXPECT_FALSE(rig.Shows(kSaveQuestion));
  EXPECT_TRUE(rig.Shows("Drive One - ZAMSIM  :  its settings."));
}

// A changeable copy that was not read is no mask: the pending pages are not sent, and the
// question formats without them on button 1.
TEST(ConfigTable, WithoutAChangeableCopyThePendingPagesAreNotSentAndTheFormatMayGoOnWithout) {
  struct Case {
    uint16_t answer;
    bool formats;
  };
  for (const Case& c : {Case{'1', true}, Case{kEsc, false}}) {
    Rig rig(kTableDisk);
    rig.keys().Key(c.answer);
    InSettings(rig, [&](prep::Session& s) {
      s.pages.changeable_page1_read = s.pages.changeable_format_read = false;
      auto page1 = s.pages.current.page1();
      page1[page1[3] + 7] = 3;  // the retry count, saved but not taken
      s.resend_pages = true;
      EXPECT_THROW(prep::FormatDrive(s, true), pc::ScriptExhausted);
      EXPECT_TRUE(rig.Shows(c.formats ? kFormatted : "The drive was not formatted"));
    });
    EXPECT_TRUE(rig.LogLines("FFh 0.0.0 cdb 15").empty());
    EXPECT_EQ(rig.LogLines("FFh 0.0.0 cdb 04 10 00 00 01 00 len 4 -> ok").size(),
              c.formats ? 1u : 0u);
  }
}

// A drive that cannot give its changeable values: every setting counts as changeable, but no
// select is sent without them. The save says so with the drive's "No Sense", and the format's
// question formats without the settings on button 1.
TEST(ConfigTable, WithoutChangeableValuesTheSaveSendsNothingAndTheFormatMayGoOnWithout) {
  const std::string ini = std::string(kTableDisk) + "fail = MODE SENSE changeable 05/24/00\n";
  struct Case {
    std::vector<uint16_t> keys;  // after the table's save
    std::vector<const char*> shown;
    size_t formats;
  };
  const Case cases[] = {
      {{}, {"The drive did not save the new settings.", "Sense: No Sense"}, 0},
      {{kEnter},
       {"The drive did not accept its new settings.", "settings it has now, not the new ones."},
       0},
      {{kEnter, '1'}, {kFormatted}, 1},  // without the settings
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown[0]);
    Rig rig(ini);
    TableKeys(rig);
    RetryTo3(rig);
    rig.keys().Key('1');
    for (uint16_t key : c.keys) rig.keys().Key(key);
    ASSERT_FALSE(rig.Run());
    for (const char* text : c.shown) EXPECT_TRUE(rig.Shows(text)) << text;
    EXPECT_TRUE(rig.LogLines("FFh 0.0.0 cdb 15").empty()) << "no MODE SELECT at all";
    EXPECT_EQ(rig.LogLines("FFh 0.0.0 cdb 04 10 00 00 01 00 len 4 -> ok").size(), c.formats);
  }
}

// A new block size waits for its format: a failed format leaves no block count, and the scans
// are refused until a format succeeds.
TEST(ConfigTable, ANewBlockSizeWhoseFormatFailedKeepsTheScansRefused) {
  Rig rig(std::string(kTableDisk) + "refuse = FORMAT UNIT, MORV\n");
  TableKeys(rig);
  rig.keys().Text("1024");
  rig.keys().Keys({kEnter, kEsc, '1', kEnter, kEsc, '2', '3'});
  ASSERT_FALSE(rig.Run());
  EXPECT_EQ(rig.LogLines("FFh 0.0.0 cdb 15 11 00 00 14 00 len 20 -> ok").size(), 1u);
  EXPECT_TRUE(rig.Shows("The drive's block count does not fit its capacity:"));
}

TEST(ConfigTable, SavesOnDrivesThatRefusePage1OrHaveNoBlockDescriptor) {
  struct Case {
    const char* example;
    std::vector<const char*> sent;  // MODE SELECTs of the save
    std::vector<uint16_t> alert_keys;
  };
  const Case cases[] = {
      // The whole page 1 refused, its header and block descriptor taken: the format page is not
      // sent, and the alert says so before the format.
      {"refuses-page1-save.ini",
       {"cdb 15 11 00 00 14 00 len 20 -> error 02h sense 05/26/00",
        "cdb 15 11 00 00 14 00 len 20 -> ok"},
       {kEnter}},
      // Without a block descriptor both pages are 8 bytes shorter.
      {"no-block-descriptor.ini",
       {"cdb 15 11 00 00 0C 00 len 12 -> ok", "cdb 15 11 00 00 1C 00 len 28 -> ok"},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.example);
    if (!c.alert_keys.empty()) {
      Rig first(Example(c.example));
      TableKeys(first);
      RetryTo3(first);
      first.keys().Key('1');
      ASSERT_FALSE(first.Run());
      EXPECT_TRUE(first.Shows("only the block size was"));
    }
    Rig rig(Example(c.example));
    TableKeys(rig);
    RetryTo3(rig);
    rig.keys().Key('1');
    for (uint16_t key : c.alert_keys) rig.keys().Key(key);
    ASSERT_FALSE(rig.Run());
    EXPECT_TRUE(rig.Shows(kFormatted));
    std::vector<std::string> sent;
    for (const std::string& line : rig.LogLines("FFh 0.0.0 cdb 15")) {
      sent.push_back(line.substr(line.find("cdb")));
    }
    EXPECT_EQ(sent, std::vector<std::string>(c.sent.begin(), c.sent.end()));
    EXPECT_EQ(rig.LogLines("FFh 0.0.0 cdb 04 10 00 00 01 00 len 4 -> ok").size(), 1u);
  }
}

constexpr char kRestoreDefaults[] = "Make these settings the drive's current ones?";

TEST(RestoreSettings, DefaultsEqualToTheEditedValuesWriteNothingAndSayNothing) {
  Rig rig(kTableDisk);
  rig.keys().Keys({kEnter, '1', '1', '2'});
  ASSERT_FALSE(rig.Run());
  EXPECT_TRUE(rig.Shows(kRestoreDefaults));
  for (const char* line : {"From:         (default)", "Block size:   512", "Interleave:   1",
                           "ARRE:         ON", "AWRE:         ON", "Retry count:  8"}) {
    EXPECT_TRUE(rig.Shows(line)) << line;
  }
  rig.machine().PowerOff();
  rig.keys().Keys({kEnter, '1', '1', '2', '1'});
  ASSERT_FALSE(rig.Run());
  EXPECT_TRUE(rig.LogLines("FFh 0.0.0 cdb 15").empty());
  EXPECT_FALSE(rig.Shows("Data Saved."));
  EXPECT_TRUE(rig.Shows("Drive One - ZAMSIM  :  its settings.")) << "straight back in the menu";
}

// The pages decide too: settings that differ over pages that match the source's (but for the
// mode data lengths and the unused end of the page-1 copy) write nothing.
TEST(RestoreSettings, PagesEqualToTheSourcesButForTheirLengthBytesWriteNothing) {
  Rig rig(kTableDisk);
  rig.keys().Key('1');  // "confirm restore"
  InSettings(rig, [&](prep::Session& s) {
    s.sets.fc_new.retries = 3;
    s.pages.current = s.pages.defaults;
    for (size_t at : {size_t{0}, size_t{24}, size_t{35}, size_t{36}})
      s.pages.current.bytes[at] ^= 1;
    prep::RestoreSettings(s, prep::RestoreSource::kDefault);
    EXPECT_EQ(s.sets.fc_new.retries, 3) << "nothing taken";
  });
  EXPECT_TRUE(rig.LogLines("FFh 0.0.0 cdb 15").empty());
}

// A restore takes the five settings, not the block count: a count cleared for a new block size
// stays cleared, and the scans refused, until a format succeeds.
TEST(RestoreSettings, TheBlockCountIsNotRestored) {
  Rig rig(kTableDisk);
  rig.keys().Key('1');  // "confirm restore"; the script ends at "Data Saved."
  InSettings(rig, [&](prep::Session& s) {
    s.sets.fc_new.blocks = 0;
    s.sets.fc_new.retries = 3;
    s.pages.current.page1()[s.pages.current.page1()[3] + 7] = 3;
    EXPECT_THROW(prep::RestoreSettings(s, prep::RestoreSource::kDefault), pc::ScriptExhausted);
    EXPECT_TRUE(rig.Shows("Data Saved."));
    EXPECT_EQ(s.sets.fc_new.retries, s.sets.fc_def.retries);
    EXPECT_EQ(s.sets.fc_new.blocks, 0);
    EXPECT_TRUE(prep::OddBlocks(s.unit(), s.sets.fc_new));
  });
}

TEST(RestoreSettings, RestoringWritesTheSourcePagesOrSaysTheDriveRefusedThem) {
  // The drive starts with its saved retry count of 3.
  struct Case {
    const char* refuse;
    std::vector<uint16_t> keys;  // after the confirmation
    const char* shown;
    bool sent = true;  // MODE SELECT reached the drive
  };
  const Case cases[] = {
      {"", {}, "Data Saved."},
      {"refuse = MODE SELECT\n", {}, "Sense: Illegal Request"},
      {"refuse = MODE SELECT\n", {kEnter}, "Error in Saving Data."},
      // No changeable values to mask the pages with: nothing is sent, and the restore says so.
      {"fail = MODE SENSE changeable 05/24/00\n", {kEnter}, "Error in Saving Data.", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    Rig rig(std::string(kTableDisk) + c.refuse);
    rig.machine().WriteFile("d.img.state",
                            "zam unit state 1\nblock_length 0\nblocks 0\nspares_used 0\ngrown\n"
                            "page 0106c00300000000\nend\n");
    rig.keys().Keys({kEnter, '1', '1', '2', '1'});
    for (uint16_t key : c.keys) rig.keys().Key(key);
    ASSERT_FALSE(rig.Run());
    EXPECT_TRUE(rig.Shows(c.shown));
    EXPECT_EQ(rig.LogLines("FFh 0.0.0 cdb 15 11 00 00 14 00").empty(), !c.sent);
    rig.machine().PowerOff();
    const std::string state = rig.machine().ReadFile("d.img.state");
    EXPECT_EQ(state.find("page 0106c003") == std::string::npos, *c.refuse == '\0') << state;
  }
}

}  // namespace
}  // namespace preptest
