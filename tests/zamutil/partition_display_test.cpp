// Main-menu item 2: the partition listing, its pages and the free space.
#include <gtest/gtest.h>

#include "tests/zamutil/rig.h"

namespace zamutil::testing {
namespace {

// Each entry takes four groups and starts where the one before it ends. The first starts at group
// 4, which is block 64; the 31st covers groups 124 to 128, blocks 1984 to 2048.
std::vector<PartitionSpec> Consecutive(int count) {
  std::vector<PartitionSpec> parts;
  for (int i = 0; i < count; ++i) {
    parts.push_back({1, 4u + 4u * i, 8u + 4u * i, 0, "P" + std::to_string(i + 1)});
  }
  return parts;
}

TEST(PartitionDisplay, LineColumnsFlagsAndFreeSpace) {
  Rig rig;
  UnitImage& u = rig.AddUnit("0.0", 2048);
  // Flags of 0 show as active, so the active bit works in reverse: 13h gives Y, N, Y for boot,
  // active and span, and 0 gives N, Y, N. Kind FFh adds the text about the previous unit.
  u.WriteTable({{3, 4, 8, 0x13, " DOS           SYSTEM   20MB"},
                {0xFF, 8, 12, 0x00, "REST"},
                {1, 12, 16, 0x00, std::string("AB\r\nCD\0XYZ", 10)}});
  rig.Text("2");
  rig.Run();
  // Kind 3: "+" over the description's fifth character; boot, not active, spans. Control bytes
  // of a description are shown as characters; the zero ends it. (2047 / 16 + 1 - 16) × 16 - 1
  // blocks free: below one megabyte.
  const AttrRows colours{{{'t', 0x5E}, {'h', 0x0E}, {'r', 0x0F}},
                         {"", std::string(26, ' ') + std::string(27, 't'), "",
                          " " + std::string(73, 'h'), std::string(80, 'r')}};
  ExpectRows(rig.machine(), 4,
             {"",
              "                          Partition Table Information",
              "",
              " Num.  System         Name     Size    Boot  Active  Span    Start     End",
              "────────────────────────────────────────────────────────────────────────────────",
              " 1     DOS+          SYSTEM   20MB       Y      N      Y    64        128",
              " 2    REST(Spanned from previous unit)   N      Y      N    128       192",
              " 3    AB♪◙CD                             N      Y      N    192       256",
              "",
              "                           0 MB Free on this Drive"},
             colours);
  EXPECT_EQ(rig.At(23, 26, 27), "Press - ESC Key to Continue");
}

// Groups of 32 bits make block figures of up to 11 digits: they move left within the line instead
// of wrapping it, and the page keeps its heading.
TEST(PartitionDisplay, BlockFiguresOfTenAndElevenDigitsKeepTheirLine) {
  Rig rig;
  UnitImage& u = rig.AddUnit("0.0", 2048);
  u.WriteTable({{1, 4, 8, 0, "SMALL"},
                {1, 0x10000000, 0x10000004, 0, "TEN"},
                {1, 0xFFFFFFF0, 0xFFFFFFFF, 0, "ELEVEN"}});
  rig.Text("2");
  rig.Run();
  EXPECT_EQ(rig.At(5, 26, 27), "Partition Table Information");
  EXPECT_EQ(rig.At(7, 1, 4), "Num.");
  EXPECT_EQ(rig.At(9, 55, 25), "N    64        128       ");
  EXPECT_EQ(rig.At(10, 55, 25), "N   4294967296 4294967360");
  EXPECT_EQ(rig.At(11, 55, 25), "N 68719476480 68719476720");
  // A figure running past column 79 would have wrapped into this row.
  EXPECT_EQ(rig.At(12, 0, 80), std::string(80, ' '));
  EXPECT_EQ(rig.At(13, 27, 23), "0 MB Free on this Drive") << rig.Screen();
}

TEST(PartitionDisplay, NoTableOrSignatureWithoutEntries) {
  // A zeroed block 0 and a signed table without entries must give the same two messages.
  for (bool signature : {false, true}) {
    Rig rig;
    UnitImage& u = rig.AddUnit("0.0", 2048);
    if (signature) u.WriteTable({});
    rig.Text("2");
    rig.Run();
    EXPECT_EQ(rig.At(8, 24, 31), "Not initialized by ZAM setup or");
    EXPECT_EQ(rig.At(10, 24, 32), "No Partitions Exist on This Unit");
  }
}

TEST(PartitionDisplay, ElevenLinesThenThePromptAndFreeSpaceOnTheClearedPage) {
  Rig rig;
  UnitImage& u = rig.AddUnit("0.0", 2048);
  u.WriteTable(Consecutive(11));
  rig.Text("2");
  rig.Mark("page");
  rig.Text("x");
  rig.Run();
  const Snapshot& page = rig.Snap("page");
  // Entry n of the first page is on row 8 + n, so the eleventh is on row 19. The slice of eight
  // columns cuts P10 and P11 down to P1.
  EXPECT_EQ(page.At(18, 0, 8), "10    P1");
  EXPECT_EQ(page.At(19, 0, 8), "11    P1");
  // Eleven entries fill the page exactly, and the prompt still comes before the free space, which
  // then stands alone on a cleared page.
  EXPECT_EQ(page.At(23, 16, 44), "Press Any Key to Continue / ESC to Main Menu");
  EXPECT_EQ(rig.At(9, 0, 20), std::string(20, ' '));
  EXPECT_EQ(rig.At(10, 27, 4), "0 MB");
}

TEST(PartitionDisplay, EscAtAPagePromptGoesBackWithoutFreeSpace) {
  Rig rig;
  UnitImage& u = rig.AddUnit("0.0", 2048);
  // The twelfth entry is still to be shown, yet Esc goes straight to the menu: neither the next
  // page nor the free space follows.
  u.WriteTable(Consecutive(12));
  rig.Text("2");
  rig.Esc();
  rig.Run();
  EXPECT_EQ(rig.At(8, 26, 31), " 1. Change Target ID           ");
}

TEST(PartitionDisplay, ThirtyOneEntriesShowTheLastWithoutItsDescription) {
  Rig rig;
  UnitImage& u = rig.AddUnit("0.0", 4096);
  u.WriteTable(Consecutive(31));
  u.Write(31 * 512, std::string("Q"));  // block 31 is not among the blocks read
  // The x answers the prompt of the first page, so the mark catches the second.
  rig.Text("2x");
  rig.Mark("page 2");
  rig.Text("x");
  rig.Run();
  // The pages differ in length: the first ends with entry 11 on row 19, the second with entry 23
  // on row 20. The third starts with 24 on row 9, which puts 31 on row 16.
  EXPECT_EQ(rig.Snap("page 2").At(20, 0, 8), "23    P2");
  EXPECT_EQ(rig.At(15, 0, 8), "30    P3");
  EXPECT_EQ(rig.At(16, 0, 8), "31      ");
  // The figures come from the table in block 0, so they are complete even though the description
  // is missing.
  EXPECT_EQ(rig.At(16, 60, 14), "1984      2048");
}

TEST(PartitionDisplay, FreeSpaceAboveFourGigabytesAndBeyondTheUnit) {
  struct Case {
    uint32_t last_block;
    uint32_t end_group;
    const char* shown;
  };
  // 1048576 groups less 8 leave 16777087 blocks after the last one is taken off, just under 8192
  // MB, and the result is rounded down. In the second case the table ends at group 200 of a unit
  // with 128, which must show 0 and not a negative or huge number.
  const Case cases[] = {{0xFFFFFF, 8, "8191 MB"}, {2047, 200, "0 MB F"}};
  for (const Case& c : cases) {
    Rig rig;
    UnitImage& u = rig.AddUnit("0.0", uint64_t{c.last_block} + 1);
    u.WriteTable({{1, 4, c.end_group, 0, "X"}});
    rig.Text("2");
    rig.Run();
    EXPECT_EQ(rig.At(11, 27, static_cast<int>(std::string(c.shown).size())), c.shown);
  }
}

TEST(PartitionDisplay, RefusedOnUnitsWithoutFiveHundredTwelveByteBlocks) {
  Rig rig;
  UnitImage& u = rig.AddUnit("0.0", 64, 1024);
  u.WriteTable({{1, 4, 8, 0, "X"}});
  rig.Text("2");
  rig.Run();
  EXPECT_EQ(rig.At(8, 14, 50), "Partition Tables Need a Unit with 512 Byte Blocks.");
  // The refusal replaces the listing: the valid table written above must not produce a line.
  EXPECT_EQ(rig.At(9, 0, 2), "  ");
}

// The buffer still holds the blocks of the unit shown before; an unreadable block must not bring
// them back as this unit's table or descriptions.
TEST(PartitionDisplay, UnreadableBlocksShowNothingOfAnotherUnit) {
  // Block 0 holds the table and block 2 the description of the second entry, so the two passes
  // lose different parts of the listing.
  for (const char* bad_block : {"0", "2"}) {
    Rig rig;
    UnitImage& first = rig.AddUnit("0.0", 2048);
    first.WriteTable({{1, 4, 8, 0, "OTHER UNIT"}, {1, 8, 12, 0, "OTHER TOO"}});
    UnitImage& bad = rig.AddUnit("0.1", 2048, 512, std::string("bad = ") + bad_block + "\n");
    bad.WriteTable({{1, 4, 8, 0, "MINE"}, {1, 8, 16, 0, "UNREADABLE"}});
    // Unit 0 is listed first to fill the buffer with its texts; only then is target 1 chosen and
    // listed.
    rig.Text("2");
    rig.Esc();
    rig.Text("1");
    rig.Type("1");
    rig.Text("2");
    rig.Run();
    EXPECT_EQ(rig.Screen().find("OTHER"), std::string::npos) << rig.Screen();
    if (*bad_block == '0') {
      EXPECT_EQ(rig.At(8, 24, 31), "Not initialized by ZAM setup or");
      EXPECT_EQ(rig.At(10, 24, 32), "No Partitions Exist on This Unit");
    } else {
      // The table itself was readable, so the entry keeps its own figures: groups 8 to 16 are
      // blocks 128 to 256. The other unit's second entry would have ended at 192.
      EXPECT_EQ(rig.At(10, 60, 13), "128       256");
    }
  }
}

}  // namespace
}  // namespace zamutil::testing
