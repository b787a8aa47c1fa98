// The whole-screen assertion and the marks of the key script: what they compare, and that a
// failure shows both screens.
#include "tests/support/screen.h"

#include <gtest/gtest.h>

#include "platform/keys.h"
#include "tests/support/test_machine.h"

namespace zamtest {
namespace {

// Writes one cell per byte, so `text` must be code page 437 bytes; a UTF-8 box character would
// spread over three cells.
void Put(pc::Pc& m, int row, int col, const std::string& text, uint8_t attr = 0x07) {
  for (size_t i = 0; i < text.size(); ++i) {
    m.video_memory().Set(row, col + static_cast<int>(i), static_cast<uint8_t>(text[i]), attr);
  }
}

TEST(ExpectScreen, ComparesEveryRowAsTextAndTheAttributesGiven) {
  TestMachine rig;
  pc::Pc& m = rig.PowerOn();
  // Three code page 437 bytes that fill columns 0 to 2; the snapshot turns them into the UTF-8
  // "╔═╗" that the cases expect.
  Put(m, 0, 0, "\xC9\xCD\xBB Title");
  Put(m, 2, 4, "Bar", 0x70);
  // "Bar" stands in columns 4 to 6, so the h's cover just those cells; the n's also check the
  // untouched cells at columns 0 to 3 and 7.
  const AttrRows bar{{{'n', 0x07}, {'h', 0x70}}, {"", "", "nnnnhhhn"}};
  struct Case {
    const char* what;
    std::vector<std::string> rows;
    AttrRows attrs;
    bool passes;
  } cases[] = {
      {"the screen as it is", {"╔═╗ Title", "", "    Bar"}, bar, true},
      {"trailing blanks do not count", {"╔═╗ Title   ", "  ", "    Bar"}, {}, true},
      {"a row left out must be blank", {"╔═╗ Title"}, {}, false},
      {"a character differs", {"╔═╗ Title", "", "    Baz"}, {}, false},
      {"an attribute differs",
       {"╔═╗ Title", "", "    Bar"},
       {{{'h', 0x70}}, {"", "", "hhh"}},
       false},
      {"a blank checks no attribute",
       {"╔═╗ Title", "", "    Bar"},
       {{{'h', 0x70}}, {"", "", "    h"}},
       true},
  };
  // The plain result is tested, not ExpectScreen, because the cases meant to fail would otherwise
  // be recorded as failures of this test.
  for (const Case& c : cases) {
    EXPECT_EQ(static_cast<bool>(ScreenIs(Snapshot::Of(m), c.rows, c.attrs)), c.passes) << c.what;
  }
  // A band of rows leaves the others out.
  EXPECT_TRUE(RowsAre(Snapshot::Of(m), 2, {"    Bar"}, {bar.legend, {"nnnnhhhn"}}));
  // The text matches once trailing blanks are trimmed, so the attributes alone must cause the
  // failure: the second attribute row falls on screen row 2, where columns 4 to 6 hold 0x70 and
  // not 0x07.
  EXPECT_FALSE(RowsAre(Snapshot::Of(m), 1, {"", "    Bar "}, {bar.legend, {"", "nnnnnnnn"}}));
}

TEST(ExpectScreen, AFailureShowsBothScreensWithRowNumbersAndTheCellsThatDiffer) {
  TestMachine rig;
  pc::Pc& m = rig.PowerOn();
  Put(m, 3, 0, "Actual text");
  Put(m, 4, 2, "xy", 0x1F);
  // Row 3 differs in text only and row 4 in attributes only (0x1F on screen, 0x1E expected), so
  // each kind of report can be checked by itself.
  const std::string message = ScreenIs(Snapshot::Of(m), {"", "", "", "Expected text", "  xy"},
                                       {{{'w', 0x1E}}, {"", "", "", "", "  ww"}})
                                  .message();
  EXPECT_NE(message.find("expected:\n"), std::string::npos) << message;
  EXPECT_NE(message.find("*  3 |Expected text\n"), std::string::npos) << message;
  EXPECT_NE(message.find("actual:\n"), std::string::npos) << message;
  EXPECT_NE(message.find("*  3 |Actual text\n"), std::string::npos) << message;
  // No '*' here although the row's attributes are wrong, because the mark follows the text alone.
  EXPECT_NE(message.find("   4 |  xy\n"), std::string::npos) << message;
  // The last row of a 25-row screen is printed even when blank.
  EXPECT_NE(message.find("  24 |\n"), std::string::npos) << message;
  EXPECT_NE(message.find("row 4, column 2: attribute 1F, expected 1E"), std::string::npos)
      << message;
  // 0x1F has no character in the legend, so both checked cells print as '?'; the two unchecked
  // columns before them stay blank.
  EXPECT_NE(message.find("   4 |  ??\n"), std::string::npos) << message;
}

TEST(ScriptedScreen, AMarkTakesTheScreenAsTheProgramWaitsForTheNextKey) {
  TestMachine rig;
  rig.screen().Text("ab");
  rig.screen().Mark("after b");
  rig.screen().Text("c");
  // Must come before the run, because screens flushed earlier are not kept.
  rig.screen().KeepScreens();
  rig.PowerOn();
  const pc::ProgramOutcome outcome = rig.Run([](pc::Pc& m) {
    for (int i = 0; i < 3; ++i) {
      // Each character is drawn only after its key is read, so the wait for the third key happens
      // with "ab" on the screen and "c" not yet there.
      const uint16_t key = m.keyboard().ReadKey();
      Put(m, 0, i, std::string(1, static_cast<char>(key & 0xFF)));
      m.video_memory().Touch();
    }
  });
  EXPECT_EQ(outcome.exit_code, 0);
  ASSERT_TRUE(rig.screen().HasSnap("after b"));
  ExpectScreen(rig.screen().Snap("after b"), {"ab"});
  ExpectScreen(rig.pc(), {"abc"});
  // The trailing blank matters: the final "abc" does not contain "ab ", so only a screen kept from
  // before the third key can match.
  EXPECT_TRUE(rig.screen().Seen("ab "));
}

TEST(TestMachine, AddedKeysGoIntoTheirSectionAndDriveCIsAdded) {
  TestMachine rig("[machine]\nvideo = mono\n[driver]\nlog = driver.log\n");
  rig.AddKeys("driver", "adapters = 2\n");
  // Given without a line end on purpose: the insertion has to add one, or "video = mono" would
  // join this line.
  rig.AddKeys("machine", "mouse = no");
  rig.AddUnit("1.2", 16, 1024, "type = mo\n");
  // Later keys land nearer the header: "c = drive_c" is inserted last and so stands above "mouse =
  // no". The unit has no section yet and goes to the end, without a default type because its keys
  // name one.
  EXPECT_EQ(rig.IniText(),
            "[machine]\nc = drive_c\nmouse = no\nvideo = mono\n[driver]\nadapters = 2\n"
            "log = driver.log\n[unit 1.2]\ntype = mo\nimage = unit1.2.img\nblock_size = 1024\n");
  pc::Pc& m = rig.PowerOn("TOOL.EXE", " /X");
  EXPECT_FALSE(m.config().mouse);
  EXPECT_EQ(m.video_memory().adapter(), pc::VideoAdapter::Mono);
  EXPECT_EQ(m.dos().command_tail(), " /X");
  EXPECT_EQ(std::filesystem::file_size(rig.Path("unit1.2.img")), 16u * 1024);
}

}  // namespace
}  // namespace zamtest
