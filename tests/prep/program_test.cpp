// ZAMPREP driven by keys on the headless front end: the about box, the Drives menu with and
// without drives, a drive's menus, removable media, the odd-blocks guard, the stack display, the
// end of the program, and the timer vector given back on every way out.
#include "prep/program.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <typeinfo>

#include "prep/command_line.h"
#include "prep/option_menus.h"
#include "prep/stack_monitor.h"
#include "tests/prep/prep_rig.h"
#include "zambios/driver_request.h"

namespace preptest {
namespace {

// Drives the whole program through scripted keys and checks the screen, the driver log and the
// outcome. Each script is queued before the run; a run that returns false has used up its keys and
// left on screen the place where it waits, so a false result is often the one a test wants. To go
// further, a test powers the machine off and queues a longer script from the start, because the
// next run boots again. Some tests call the parts directly: the command line parser, the
// odd-blocks guard, the stack monitor and the end of the program.
constexpr char kThreeDisks[] = R"([unit 0.0]
type = disk
image = a.img
blocks = 2048
[unit 0.1]
type = disk
image = b.img
blocks = 2048
[unit 0.4]
type = disk
image = c.img
blocks = 4096
vendor = "OTHERCO"
)";

TEST(CommandLine, SwitchesInAnyCaseAndOthersIgnored) {
  const prep::CommandLine c = prep::ParseCommandLine({"/hi", "/M", "/KeepScreen", "/dbug", "/X"});
  EXPECT_EQ(c.start_options, "KHITS=1,NOEXPLODE,MOUSE,MOVEABLE,CLOCK,HIREZ,MONO,KEEPSCREEN");
  // The switch does two things: it adds its word to the start options and turns this field off,
  // which is on by default.
  EXPECT_FALSE(c.keep_screen);
  EXPECT_EQ(c.debug_level, 1);
  // Neither argument counts: /D is not taken as short for /DBUG, and HI lacks its slash.
  const prep::CommandLine plain = prep::ParseCommandLine({"/D", "HI"});
  EXPECT_EQ(plain.start_options, prep::kBaseStartOptions);
  EXPECT_TRUE(plain.keep_screen);
  EXPECT_EQ(plain.debug_level, 0);
}

TEST(Program, WithoutDrivesNothingIsChosenAndEscEndsNormally) {
  Rig rig("[driver]\npresent = no\n");
  rig.keys().Key(kEnter);
  // Enter closes the about box, then the program waits for a key that the script does not have.
  ASSERT_FALSE(rig.Run());
  EXPECT_TRUE(rig.Shows("The ZAM BIOS reports no disk or optical drive."));
  EXPECT_TRUE(rig.Shows("Drives"));
  rig.machine().PowerOff();
  // The 1 is pressed although the list is empty, and the last Esc must still reach a normal end
  // with exit code 0.
  rig.keys().Keys({kEnter, '1', kEnter, kEsc});
  ASSERT_TRUE(rig.Run());
  EXPECT_EQ(rig.outcome().exit_code, 0);
  EXPECT_FALSE(rig.outcome().restarted);
}

TEST(Program, TheAboutBoxEndsTheProgramOnEscUnlessKeepScreen) {
  {
    Rig rig(kThreeDisks);
    rig.keys().Key(kEsc);
    ASSERT_TRUE(rig.Run()) << "ESC in the about box ends at once:\n" << rig.Screen();
    EXPECT_EQ(rig.outcome().exit_code, 0);
  }
  {
    Rig rig(kThreeDisks);
    rig.keys().Key(kEsc);
    // The same single Esc now only closes the about box, so the run stops in the Drives menu for
    // want of a key.
    ASSERT_FALSE(rig.Run("/keepscreen")) << "the menus open";
    EXPECT_TRUE(rig.Shows("ZAMSIM  VIRTUAL"));
    EXPECT_TRUE(rig.Shows("Choose a drive"));
  }
}

TEST(Program, TheAboutBoxAndTheTitle) {
  Rig rig(kThreeDisks);
  ASSERT_FALSE(rig.Run());
  EXPECT_TRUE(zamtest::ScreenShows(rig.pc(), 0, 1, "ZAMPREP 3.36.2"));
  for (const char* line :
       {"ZAMPREP", "Version 3.36.2", "January 24, 1991",
        "FORMAT, ERASE and write scans destroy data.", "<RETURN>=Start", "<ESC>=Exit"}) {
    EXPECT_TRUE(rig.Shows(line)) << line;
  }
}

// Finding the units can take seconds (a real unit's connection timing out): the title, the
// desktop and the status line that says what goes on are on the display when the first unit is
// asked for.
TEST(Program, TheScanningMessageIsShownWhileTheUnitsAreFound) {
  Rig rig(kThreeDisks);
  zamtest::ScriptedScreen& screen = rig.machine().screen();
  screen.KeepScreens();
  // Booting here gives access to the interrupt vectors before the program starts. Rig::Run boots
  // once more, and the test relies on the hook still being in place then.
  pc::Pc& m = rig.machine().Boot("ZAMPREP.EXE");
  std::string at_first_unit;
  // The old handler is kept so that the hook can pass every request on; without it no unit would
  // be found.
  const pc::InterruptHandler driver = m.interrupts().Get(zambios::kDriverInterrupt);
  m.interrupts().Set(zambios::kDriverInterrupt, [&](pc::Registers& r) {
    // Only the first unit request is recorded. An empty display is stored as a text of its own,
    // because an empty string would let a later request fill in a screen that came too late.
    if (r.ah() == zambios::fn::kUnitInfo && at_first_unit.empty()) {
      at_first_unit = screen.shown().empty() ? "(nothing shown)" : screen.shown().back();
    }
    driver(r);
  });
  ASSERT_FALSE(rig.Run());
  std::string desk;
  // The shade character takes several bytes in UTF-8, so the row is built by appending it 80 times
  // and not with the fill constructor of std::string.
  for (int col = 0; col < 80; ++col) desk += "▒";
  // The title takes 42 columns and the padding 38, which makes 80. With 23 desktop rows and the
  // status line, the expected screen has 25 rows.
  std::string expected = "♦ZAMPREP 3.36.2  -  SCSI Drive Preparation" + std::string(38, ' ') + "\n";
  for (int row = 2; row <= 24; ++row) expected += desk + "\n";
  const std::string status = " Looking for drives on the host adapters ...";
  expected += status + std::string(80 - status.size(), ' ') + "\n";
  EXPECT_EQ(at_first_unit, expected);
}

TEST(Program, WithoutTheDeviceKindFileAnAlertSaysSo) {
  Rig rig(kThreeDisks, false);
  rig.keys().Key(kEnter);
  ASSERT_FALSE(rig.Run());
  EXPECT_TRUE(rig.Shows("Could not Access the File ZAMPREP.MO"));
  rig.machine().PowerOff();
  // The second Enter answers the alert; the missing file does not keep the Drives menu from
  // opening.
  rig.keys().Keys({kEnter, kEnter});
  ASSERT_FALSE(rig.Run());
  EXPECT_TRUE(rig.Shows("Choose a drive"));
}

TEST(Program, ADrivesMenusNameItAndTheirHelpPagesOpen) {
  Rig rig(kThreeDisks);
  // The key 3 picks by place in the list and not by unit number: the third drive is unit 0.4, the
  // one with the other vendor.
  rig.keys().Keys({kEnter, '3'});
  ASSERT_FALSE(rig.Run());
  EXPECT_TRUE(rig.Shows("Drive Three - OTHERCO :  choose an option."));
  EXPECT_TRUE(zamtest::ScreenShows(rig.pc(), 5, 7,
                                   "\u250C\u2500\u2500\u2500\u2500\u2500\u2500 Format Options"));
  rig.machine().PowerOff();
  rig.keys().Keys({kEnter, '1', '2', kF1});
  ASSERT_FALSE(rig.Run());
  EXPECT_TRUE(rig.Shows("Help!"));
  EXPECT_TRUE(rig.Shows("Verify Scan             lets the drive check every block"));
  rig.machine().PowerOff();
  // Back out of every menu: the program ends normally.
  rig.keys().Keys({kEnter, '1', '1', kEsc, '2', kEsc, kEsc, kEsc});
  // Each Esc leaves one menu: the four in the script close the two option menus, the drive's own
  // menu and the Drives menu.
  ASSERT_TRUE(rig.Run()) << rig.Screen();
  EXPECT_EQ(rig.outcome().exit_code, 0);
  EXPECT_FALSE(rig.outcome().restarted);
}

TEST(Program, OddBlocksRefusesAScanOfAUnitWithNoBlocks) {
  // One block: function 05h reports last block 0, which the program takes as the block count.
  Rig rig("[unit 0.0]\ntype = disk\nimage = one.img\nblocks = 1\n");
  rig.keys().Keys({kEnter, '1', '2', '3'});
  ASSERT_FALSE(rig.Run());
  EXPECT_TRUE(rig.Shows("The drive's block count does not fit its capacity:"));
  // 2Fh is VERIFY(10), the command a verify scan would send, so its absence shows that the guard
  // stopped the scan before the first block.
  EXPECT_TRUE(rig.LogLines("FFh 0.0.0 cdb 2F").empty()) << "nothing is scanned";
}

// The first check sets a baseline that must pass, 4095 blocks of 512 everywhere, and each row then
// departs from it. In the last two rows the drive reported 520 or nothing while the unit works
// with 512, and a differing new block size is accepted; the same 1024 is refused where the drive
// did report 512.
TEST(OddBlocks, TheGuardsCases) {
  drive::UnitInfo unit;
  unit.blocks = 4095;
  unit.block_size = 512;
  unit.reported_block_size = 512;
  // The capacity stays at 2,096,640 bytes in every row. In the second row 4095 blocks of 256 make
  // only 1,048,320, so the unit no longer fits it.
  unit.capacity_bytes = int64_t{4095} * 512;
  drive::FormatConfig fc_new;
  fc_new.block_size = 512;
  fc_new.blocks = 4095;
  EXPECT_FALSE(prep::OddBlocks(unit, fc_new));

  struct Case {
    const char* what;
    int32_t unit_blocks;
    uint16_t unit_block_size, reported;
    int32_t new_blocks;
    uint16_t new_block_size;
    bool odd;
  };
  const Case cases[] = {
      {"no blocks", 0, 512, 512, 4095, 512, true},
      {"a smaller block size than at discovery", 4095, 256, 512, 4095, 512, true},
      {"edited block count 0 (after a save of a new block size)", 4095, 512, 512, 0, 512, true},
      {"a pending block size", 4095, 512, 512, 4095, 1024, true},
      {"a substituted block size the drive did not report", 4095, 512, 520, 4095, 520, false},
      {"no reported block size", 4095, 512, 0, 4095, 1024, false},
  };
  for (const Case& c : cases) {
    // Each row works on fresh copies, so a change made for one case cannot leak into the next.
    drive::UnitInfo u = unit;
    u.blocks = c.unit_blocks;
    u.block_size = c.unit_block_size;
    u.reported_block_size = c.reported;
    drive::FormatConfig n = fc_new;
    n.blocks = c.new_blocks;
    n.block_size = c.new_block_size;
    EXPECT_EQ(prep::OddBlocks(u, n), c.odd) << c.what;
  }
}

// The image file is not created with the rig. Until a test calls CreateImage the drive has no
// medium, which is how the tests here choose between an empty and a loaded drive.
constexpr char kMoDrive[] = R"([unit 0.0]
type = mo
image = mo.img
blocks = 4096
vendor = "ZAMSIM"
product = "DEMO MO 650 S"
mo_kind = S
)";

TEST(RemovableMedia, AMissingMediumIsAskedForAndCancelLeavesTheDriveAlone) {
  Rig rig(kMoDrive);
  rig.keys().Keys({kEnter, '1'});
  ASSERT_FALSE(rig.Run());
  EXPECT_TRUE(rig.Shows("The drive has no medium, or cannot lock it in."));
  rig.machine().PowerOff();
  rig.keys().Keys({kEnter, '1', kEsc});
  ASSERT_FALSE(rig.Run());
  EXPECT_TRUE(rig.Shows("Choose a drive")) << "back in the Drives menu";
  EXPECT_FALSE(rig.Shows("Format Options"));
  // 1Ah is MODE SENSE; the search text ends at the opcode and so covers every page and form.
  EXPECT_TRUE(rig.LogLines("FFh 0.0.0 cdb 1A").empty()) << "no settings read without a medium";
}

TEST(RemovableMedia, TheInsertedMediumIsReadAndItsKindUsesPage20h) {
  Rig rig(kMoDrive);
  // The image holds 4096 blocks of 512 bytes, matching the unit's configured size, and must exist
  // before the drive is chosen.
  rig.machine().CreateImage("mo.img", 4096 * 512);
  rig.keys().Keys({kEnter, '1'});
  ASSERT_FALSE(rig.Run());
  EXPECT_TRUE(rig.Shows("Drive One - ZAMSIM  :  choose an option."));
  EXPECT_EQ(rig.LogLines("0Dh 0.0.0 cdb 1E 00 00 00 01 00").size(), 1u) << "locked once";
  // Kind S: page 1 and page 20h, no block descriptor (page 1 asks for 12 bytes, 20h for 16),
  // no saved form read, never page 3.
  for (const char* sense :
       {"cdb 1A 00 01 00 0C 00", "cdb 1A 00 41 00 0C 00", "cdb 1A 00 81 00 0C 00",
        "cdb 1A 00 20 00 10 00", "cdb 1A 00 60 00 10 00", "cdb 1A 00 A0 00 10 00"}) {
    // The top two bits of CDB byte 2 select the form and the low six the page: 01h is the current
    // page 1, 41h the changeable and 81h the default one, and 20h, 60h and A0h are the same three
    // for page 20h. C1h, checked below, would be the saved page 1.
    EXPECT_EQ(rig.LogLines(std::string("FFh 0.0.0 ") + sense).size(), 1u) << sense;
  }
  EXPECT_TRUE(rig.LogLines("FFh 0.0.0 cdb 1A 00 03").empty());
  EXPECT_TRUE(rig.LogLines("FFh 0.0.0 cdb 1A 00 C1").empty());
}

TEST(RemovableMedia, AnUnlockThatKeepsFailingAsksAfterABoundedNumberOfTries) {
  Rig rig(std::string(kMoDrive) + "refuse = UNLOCK\n");
  rig.machine().CreateImage("mo.img", 4096 * 512);
  // The Esc leaves the drive's menus, which is when the medium is to be unlocked.
  rig.keys().Keys({kEnter, '1', kEsc});
  ASSERT_FALSE(rig.Run());
  EXPECT_TRUE(rig.Shows("The drive could not be stopped or its medium unlocked."));
  // Byte 4 of the command is 0 for unlock, where the lock has 1. Exactly three tries are logged
  // before the program turns to the user.
  EXPECT_EQ(rig.LogLines("0Dh 0.0.0 cdb 1E 00 00 00 00 00").size(), 3u);
  rig.machine().PowerOff();
  // ESC gives up the unlock; the eject fails while the medium is locked: ESC gives that up
  // too, and the Drives menu is back.
  rig.keys().Keys({kEnter, '1', kEsc, kEsc, kEsc});
  // The first Esc of this script leaves the drive's menus, the second gives up the unlock and the
  // third the eject.
  ASSERT_FALSE(rig.Run());
  EXPECT_TRUE(rig.Shows("Choose a drive")) << rig.Screen();
}

TEST(RemovableMedia, ARefreshedUnitKeepsItsPlaceInTheDrivesMenu) {
  Rig rig(R"([unit 0.0]
type = disk
image = a.img
blocks = 2048
product = "FIRST"
[unit 0.1]
type = mo
image = mo.img
blocks = 4096
product = "OPTICAL"
[unit 0.2]
type = disk
image = c.img
blocks = 2048
product = "THIRD"
)");
  rig.machine().CreateImage("mo.img", 4096 * 512);
  // The optical drive is probed again when its medium is in; after its menus the list is the
  // same, in the same order.
  rig.keys().Keys({kEnter, '2', kEsc});
  // The Esc leaves the optical drive's menus, so the rows checked below are those of the Drives
  // menu drawn after the second probe.
  ASSERT_FALSE(rig.Run());
  EXPECT_TRUE(zamtest::ScreenShows(rig.pc(), 4, 3, "\u2502  1 \u2502 ZAMSIM  FIRST"));
  EXPECT_TRUE(zamtest::ScreenShows(rig.pc(), 5, 3, "\u2502  2 \u2502 ZAMSIM  OPTICAL"));
  EXPECT_TRUE(zamtest::ScreenShows(rig.pc(), 6, 3, "\u2502  3 \u2502 ZAMSIM  THIRD"));
  // An empty fourth row shows that the probe updated the entry and did not append a second one for
  // the same drive.
  EXPECT_FALSE(zamtest::ScreenShows(rig.pc(), 7, 3, "\u2502  4"));
}

TEST(StackShow, UnderDbugTheStatusLineShowsStackAndHeap) {
  Rig rig(kThreeDisks);
  rig.keys().Key(kEnter);
  rig.keys().Mouse(0, 0, 0, 200);  // time passes for the timed task
  ASSERT_FALSE(rig.Run("/DBUG"));
  // Rows count from 0, so 24 is the last of the 25.
  const std::string status = pc::ScreenRow(rig.pc(), 24);
  std::smatch m;
  // This is an ASSERT because the checks below read the captured numbers, which exist only after a
  // match.
  ASSERT_TRUE(std::regex_search(status, m,
                                std::regex("Stack= *([0-9]+) \u2502 Mem=([0-9]+) - Max=([0-9]+)")))
      << status;
  EXPECT_GT(std::stoul(m[1]), 0u) << "the program's stack holds its frames";
  EXPECT_GT(std::stoul(m[2]), 0u);
  EXPECT_LE(std::stoul(m[3]), std::stoul(m[2]));
}

// A previous INT 08h handler the program must give back.
struct Probe {
  // A pointer, because the handler is copied when it is stored in the vector; all copies then
  // count into the one variable of the test.
  int* calls;
  void operator()(pc::Registers&) const { ++*calls; }
};

// Each case puts a Probe on the timer vector before the program starts, lets the program end in
// its own way, and looks for the Probe afterwards. Ticks counted in between show that the program
// called the earlier handler while its own was installed.
TEST(StackMonitor, TheTimerVectorComesBackOnEveryWayOut) {
  struct Case {
    const char* what;
    bool menu_file;
    std::string tail;
    int exit_code;
  };
  const Case cases[] = {{"a normal end", true, "", 0},
                        {"a normal end under /DBUG", true, "/DBUG", 0},
                        {"the resource file missing (the library's fatal end)", false, "", 2}};
  for (const Case& c : cases) {
    Rig rig(kThreeDisks);
    // The file goes after the Rig constructor has written it and before the run, so the program
    // meets its absence at start.
    if (!c.menu_file) std::filesystem::remove(rig.machine().Path("drive_c/ZAMPREP.MNU"));
    int calls = 0;
    rig.machine().Boot("ZAMPREP.EXE", c.tail).interrupts().Set(0x08, Probe{&calls});
    rig.keys().Keys({kEnter, kEsc});
    // The fatal end also returns true: it is an end of the program with exit code 2, not a script
    // that ran out.
    ASSERT_TRUE(rig.Run(c.tail)) << c.what << "\n" << rig.Screen();
    EXPECT_EQ(rig.outcome().exit_code, c.exit_code) << c.what;
    EXPECT_GT(calls, 0) << c.what << ": the ticks were passed on";
    // Stored handlers cannot be compared with each other, so the test compares the type of the
    // callable inside; a named type like Probe makes that possible.
    EXPECT_EQ(rig.pc().interrupts().Get(0x08).target_type(), typeid(Probe)) << c.what;
  }
  // The restart unwinds through the monitor like the other ends.
  Rig rig(kThreeDisks);
  int calls = 0;
  rig.machine().Boot().interrupts().Set(0x08, Probe{&calls});
  const pc::ProgramOutcome o = rig.machine().Run([](pc::Pc& m) {
    prep::StackMonitor monitor(m);
    // The restart leaves this body while the monitor is still in scope, so its destructor is what
    // gives the vector back.
    m.WarmRestart();
  });
  EXPECT_TRUE(o.restarted);
  EXPECT_EQ(rig.pc().interrupts().Get(0x08).target_type(), typeid(Probe));
}

TEST(End, AFormattedDriveRestartsTheMachineOtherwiseTheProgramEnds) {
  struct Case {
    bool formatted, comp_scan;
    const char* dialog;
    bool restarted;
  };
  // With both flags set the format message is the one expected. With neither there is no dialog
  // and no restart.
  const Case cases[] = {{true, false, "A drive was formatted.", true},
                        {false, true, "A write and compare scan rewrote a drive", true},
                        {true, true, "A drive was formatted.", true},
                        {false, false, nullptr, false}};
  for (const Case& c : cases) {
    Rig rig(kThreeDisks);
    // A case with a dialog runs twice: once without keys to read the text, then with an Esc to get
    // past it. The case without one goes straight to the second run, where no key is queued, so an
    // unexpected dialog would show up as ScriptExhausted.
    if (c.dialog != nullptr) {
      // The dialog waits: the key script ends there.
      const auto waiting = rig.machine().Run([&](pc::Pc&) {
        SessionRig sr(rig);
        sr.session().drive_formatted = c.formatted;
        sr.session().comp_scan_done = c.comp_scan;
        EXPECT_THROW(prep::EndProgram(sr.session()), pc::ScriptExhausted);
        EXPECT_TRUE(rig.Shows(c.dialog));
      });
      (void)waiting;
      rig.machine().PowerOff();
      rig.keys().Key(kEsc);
    }
    const pc::ProgramOutcome o = rig.machine().Run([&](pc::Pc&) {
      SessionRig sr(rig);
      // The flags are set again because this run has a new session, which knows nothing of the
      // first.
      sr.session().drive_formatted = c.formatted;
      sr.session().comp_scan_done = c.comp_scan;
      prep::EndProgram(sr.session());
    });
    EXPECT_EQ(o.restarted, c.restarted);
    // A restart has its own exit status; 0 is expected only when the program simply ends.
    EXPECT_EQ(o.exit_code, c.restarted ? pc::kRestartExitStatus : 0);
  }
}

}  // namespace
}  // namespace preptest
