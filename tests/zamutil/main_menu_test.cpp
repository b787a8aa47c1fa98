// Start of the block utility, its status lines, the main menu and Change Target ID.
#include <gtest/gtest.h>

#include "tests/zamutil/rig.h"

namespace zamutil::testing {
namespace {

using pc::keys::kDown;
using pc::keys::kEsc;
using pc::keys::kUp;

// With the driver absent the utility must end by itself with status 1, before any menu or prompt
// waits for a key.
TEST(Start, WithoutDriverEndsWithItsMessageAndStatus1) {
  Rig rig;
  rig.driver_keys = "present = no\n";
  const RunResult r = rig.Run();
  EXPECT_TRUE(r.ended);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(rig.At(1, 0, 23), "ZAM Utility ver 3.36.2 ");
  EXPECT_EQ(rig.At(3, 0, 57), "ERROR: THERE IS NO ZAM BIOS VERSION 3.36 INSTALLED ......");
}

TEST(Start, ShortDosMemoryEndsWithItsMessageAndStatus1) {
  for (const char* memory : {"64K", "100K"}) {  // no 64 KB to keep / none for the buffer
    Rig rig;
    rig.machine_keys = std::string("memory = ") + memory + "\n";
    rig.AddUnit("0.0", 2048);
    const RunResult r = rig.Run();
    EXPECT_TRUE(r.ended);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(rig.Screen().find("ERROR :"), std::string::npos) << memory;
    EXPECT_NE(rig.Screen().find("Not Enough Free Memory to Run This Program"), std::string::npos)
        << memory;
  }
}

TEST(Start, StatusLinesAndMenu) {
  Rig rig;
  rig.driver_keys = "adapters = 2\n";
  rig.AddUnit("0.0", 2048);
  EXPECT_FALSE(rig.Run().ended);
  const std::string menu_side(25, ' ');
  // Blocks shows the number of the last block, 2047, while the total counts all 2048: 2048 × 512 =
  // 1048576. In the colour rows, 'b' marks the highlighted item 1 across its 31 columns and 'n' an
  // item that is not selected.
  ExpectScreen(rig.machine(),
               {"╓──────────────────────────────────────────────────────────────────────────────╖",
                "║ Curr HAC: 0               ZAM Utility Version 3.36.2         Total HACS: 2   ║",
                "║ ZAM Unit: 0    Blocks: 2047      Block Size: 512     Total Bytes: 1048576    ║",
                "╙──────────────────────────────────────────────────────────────────────────────╜",
                "",
                "",
                "",
                menu_side + "╔═══════════════════════════════╗",
                menu_side + "║ 1. Change Target ID           ║",
                menu_side + "║                               ║",
                menu_side + "║ 2. Read Partition Information ║",
                menu_side + "║                               ║",
                menu_side + "║ 3. Read/change Block of Data  ║",
                menu_side + "║                               ║",
                menu_side + "║ 4. Save/Load Blocks as Files  ║",
                menu_side + "║                               ║",
                menu_side + "║ 5. Copy Drive/Partition       ║",
                menu_side + "║                               ║",
                menu_side + "║ 6. Read Device Information    ║",
                menu_side + "║                               ║",
                menu_side + "║ 7. Quit out to DOS            ║",
                menu_side + "╚═══════════════════════════════╝",
                "",
                "",
                "      Raw block access to ZAM BIOS units - keep backups of your data"},
               {{{'w', 0x1F}, {'y', 0x1E}, {'b', 0x4F}, {'n', 0x07}},
                {"", " " + std::string(78, 'w'), " " + std::string(78, 'y'), "", "", "", "", "",
                 menu_side + " " + std::string(31, 'b'), "", menu_side + " n"}});
  EXPECT_TRUE(rig.machine().video().CursorHidden());
}

TEST(Start, TotalBytesDoNotWrap) {
  struct Case {
    uint32_t last_block;
    uint32_t block_size;
    const char* total;
  };
  // FFFFFFh + 1 blocks of 512 bytes make 2^33, which 32 bits would turn into 0. The first case
  // does the same for a block count held in 16 bits, where FFFFh + 1 is 0.
  const Case cases[] = {
      {0xFFFF, 512, "33554432"}, {0xFFFFFF, 512, "8589934592"}, {0x7FFF, 2048, "67108864"}};
  for (const Case& c : cases) {
    Rig rig;
    rig.AddUnit("0.0", uint64_t{c.last_block} + 1, c.block_size);
    rig.Run();
    // The total is padded to 11 columns, so digits left behind it would be noticed too.
    EXPECT_EQ(rig.At(2, 68, 11), (std::string(c.total) + "           ").substr(0, 11))
        << c.last_block;
  }
}

TEST(MainMenu, ArrowsWrapAndEscEnds) {
  Rig rig;
  rig.AddUnit("0.0", 2048);
  // Item n stands on row 6 + 2n. Up from item 1 wraps to item 7 on row 20; two steps down then go
  // through item 1 to item 2 on row 10.
  rig.Keys({kUp});
  rig.Mark("up");
  rig.Keys({kDown, kDown});
  rig.Mark("down");
  rig.Keys({kEsc});
  const RunResult r = rig.Run();
  EXPECT_EQ(rig.Snap("up").Attr(20, 26), 0x4F);
  EXPECT_EQ(rig.Snap("up").Attr(8, 26), 0x07);
  EXPECT_EQ(rig.Snap("down").Attr(10, 26), 0x4F);
  EXPECT_EQ(rig.Snap("down").Attr(20, 26), 0x07);
  EXPECT_TRUE(r.ended);
  EXPECT_EQ(r.exit_code, 0);
  // Leaving clears the menu, selects channel 0 again and brings the cursor back, so DOS gets a
  // usable screen.
  EXPECT_EQ(rig.Row(8), std::string(80, ' '));
  EXPECT_EQ(rig.LoggedCalls("FEh channel 0"), 1u);  // selected at the end
  EXPECT_FALSE(rig.machine().video().CursorHidden());
}

TEST(MainMenu, ItemSevenAndEnterOnItSevenEnd) {
  for (bool by_arrow : {false, true}) {
    Rig rig;
    rig.AddUnit("0.0", 2048);
    if (by_arrow) {
      // One Up is enough to reach item 7, because the selection wraps from the first item.
      rig.Keys({kUp, pc::keys::kEnter});
    } else {
      rig.Text("7");
    }
    const RunResult r = rig.Run();
    EXPECT_TRUE(r.ended);
    EXPECT_EQ(r.exit_code, 0);
  }
}

TEST(Start, PromptsForTargetWhileUnitZeroIsAbsent) {
  Rig rig;
  // Target 1 on channel 0 is unit 8, as each target takes eight addresses. Unit 0 does not exist,
  // so the start has nothing to show and asks.
  rig.AddUnit("0.1", 100);
  rig.Mark("prompt");
  // 9 is outside 0-7 and is asked again; the 1 after it answers the repeated prompt.
  rig.Type("9");
  rig.Type("1");
  rig.Run();
  EXPECT_EQ(rig.Snap("prompt").At(3, 0, 27), "   Input Target ID (0-7) : ");
  EXPECT_EQ(rig.At(2, 2, 11), "ZAM Unit: 8");
  EXPECT_EQ(rig.At(2, 17, 11), "Blocks: 99 ");
}

TEST(Start, EscAtTheStartPromptEndsWithClearedScreen) {
  Rig rig;
  // The unit is present but is no disk, so it leads to the same prompt as a missing one. Esc there
  // is a normal end with status 0, unlike the failed starts with status 1.
  rig.AddUnit("0.0", 0, 512, "type = tape\n");  // a tape: refused
  rig.Esc();
  const RunResult r = rig.Run();
  EXPECT_TRUE(r.ended);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(rig.Row(3), std::string(80, ' '));
}

TEST(ChangeTargetId, OneAdapterAsksOnlyTheTarget) {
  Rig rig;
  rig.AddUnit("0.0", 2048);
  rig.AddUnit("0.2", 4096, 1024);
  rig.Text("1");
  rig.Mark("prompt");
  rig.Type("2");
  rig.Run();
  // With one adapter the target prompt takes row 5 directly; no channel is asked for.
  EXPECT_EQ(rig.Snap("prompt").At(5, 0, 27), "   Input Target ID (0-7) : ");
  EXPECT_FALSE(rig.Snap("prompt").cursor_hidden);
  // Target 2 × 8 is unit 16. The status lines must follow the new unit in block count and block
  // size as well.
  EXPECT_EQ(rig.At(2, 2, 12), "ZAM Unit: 16");
  EXPECT_EQ(rig.At(2, 17, 12), "Blocks: 4095");
  EXPECT_EQ(rig.At(2, 35, 16), "Block Size: 1024");
  EXPECT_EQ(rig.At(8, 26, 31), " 1. Change Target ID           ");
  EXPECT_EQ(rig.Attr(8, 26), 0x4F);
}

TEST(ChangeTargetId, TwoAdaptersChannelThenTargetAndEscKeepsTheUnit) {
  Rig rig;
  rig.driver_keys = "adapters = 2\n";
  rig.AddUnit("0.0", 2048);
  rig.AddUnit("1.0", 300);
  rig.Text("1");
  // Esc at the channel prompt returns to the menu with adapter and unit unchanged, which the
  // snapshot after it checks.
  rig.Esc();
  rig.Mark("escaped");
  rig.Text("1");
  // Two adapters are channels 0 and 1, so 2 is out of range and the channel prompt stays on row 5.
  rig.Type("2");  // channel 2 of two adapters
  rig.Mark("asked again");
  // An accepted channel leaves its prompt standing and the target is asked two rows below, on row
  // 7.
  rig.Type("1");
  rig.Mark("target");
  rig.Type("0");
  rig.Mark("chosen");
  rig.Esc();
  const RunResult r = rig.Run();
  EXPECT_EQ(rig.Snap("escaped").At(1, 2, 11), "Curr HAC: 0");
  EXPECT_EQ(rig.Snap("escaped").At(2, 2, 11), "ZAM Unit: 0");
  EXPECT_EQ(rig.Snap("asked again").At(5, 0, 40), "   Input Desired Host Adapter Channel : ");
  EXPECT_EQ(rig.Snap("target").At(7, 0, 27), "   Input Target ID (0-7) : ");
  EXPECT_EQ(rig.Snap("chosen").At(1, 2, 11), "Curr HAC: 1");
  // Channel 1 × 64 + target 0 × 8 is unit 64. Its 300 blocks show as 299, the last block number.
  EXPECT_EQ(rig.Snap("chosen").At(2, 2, 12), "ZAM Unit: 64");
  EXPECT_EQ(rig.Snap("chosen").At(2, 17, 11), "Blocks: 299");
  // Channel 1 when chosen, channel 0 at the end.
  EXPECT_EQ(rig.LoggedCalls("FEh channel 1"), 1u) << rig.Log();
  // The count of one also shows that neither the Esc nor the refused channel 2 led to a further
  // selection of channel 0.
  EXPECT_EQ(rig.LoggedCalls("FEh channel 0"), 1u);
  EXPECT_EQ(r.exit_code, 0);
}

TEST(ChangeTargetId, OutOfRangeAndFailedCheckAskAgainAndKeepTheUnit) {
  Rig rig;
  rig.AddUnit("0.0", 2048);
  rig.AddSection("0.5", "type = removable\nimage = none.img\n");  // no medium
  // Three refusals for different reasons follow in one visit to the prompt: a number out of range,
  // a drive that is not ready and an address without a unit.
  rig.Text("1");
  rig.Type("8");
  rig.Mark("range");
  rig.Type("5");  // a drive without a medium
  rig.Mark("no medium");
  rig.Type("6");  // no unit there
  rig.Mark("absent");
  rig.Esc();
  rig.Run();
  EXPECT_EQ(rig.Snap("range").At(5, 0, 27), "   Input Target ID (0-7) : ");
  // The five columns after the prompt are blank again, so the refused digit does not run into the
  // next answer.
  EXPECT_EQ(rig.Snap("range").At(5, 27, 5), "     ");
  EXPECT_TRUE(rig.Seen("  ERROR - DRIVE NOT READY OR PRESENT"));
  EXPECT_EQ(rig.Snap("no medium").At(5, 27, 5), "     ");
  EXPECT_EQ(rig.Snap("absent").At(5, 27, 5), "     ");
  // The current unit changes only after a target has passed its check; Esc after the failures
  // leaves unit 0 in use.
  EXPECT_EQ(rig.At(2, 2, 11), "ZAM Unit: 0");
  EXPECT_EQ(rig.Attr(8, 26), 0x4F);
}

}  // namespace
}  // namespace zamutil::testing
