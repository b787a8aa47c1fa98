// Main-menu item 3: the block dump, moving through blocks and the window, and the editor.
#include <gtest/gtest.h>

#include "tests/zamutil/rig.h"

namespace zamutil::testing {
namespace {

using namespace pc::keys;

// A unit of 8 blocks whose bytes are their offset in the block (low byte); block 1 starts with
// "BLK1".
UnitImage& PatternUnit(Rig& rig, const std::string& address = "0.0", uint32_t block_size = 512) {
  // The pattern restarts at offset 256, so the two halves of a 512-byte block look alike and only
  // the offset column tells them apart. All blocks are alike too, except for the four letters in
  // block 1.
  UnitImage& u = rig.AddUnit(address, 8, block_size);
  std::vector<uint8_t> block(block_size);
  for (uint32_t i = 0; i < block_size; ++i) block[i] = static_cast<uint8_t>(i);
  for (uint32_t b = 0; b < 8; ++b) u.Write(b * block_size, block);
  u.Write(block_size, std::string("BLK1"));
  return u;
}

// Matches opcode 08h, the six-byte read. A ten-byte read has another opcode and is not counted, so
// the count is complete only for units whose blocks lie below 2^21.
size_t Reads(const Rig& rig) { return rig.LoggedCalls("cdb 08 "); }

// The input is given first, Run plays it, and only then are the screens checked: Snap returns the
// screen saved at a Mark, At reads the one left at the end.
TEST(BlockViewer, DumpLayoutAndBlockKeys) {
  Rig rig;
  PatternUnit(rig);
  rig.Text("3");
  rig.Mark("block 0");
  rig.Keys({kPgDn});  // nothing below block 0
  rig.Mark("still 0");
  rig.Keys({kPgUp});
  rig.Run();
  const Snapshot& first = rig.Snap("block 0");
  EXPECT_EQ(first.At(4, 29, 16), "Current Block: 0");
  // Rows 6 to 21 show 16 bytes each, a window of 256. Byte n of a row stands at column 10 + 3n and
  // its character at column 59 + n, with a dot for a byte that does not print.
  EXPECT_EQ(first.At(6, 0, 75),
            "    0000: 00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F  ................");
  EXPECT_EQ(first.At(8, 0, 75),
            "    0020: 20 21 22 23 24 25 26 27 28 29 2A 2B 2C 2D 2E 2F   !\"#$%&'()*+,-./");
  EXPECT_EQ(first.At(21, 4, 4), "00F0");
  EXPECT_EQ(first.At(23, 5, 68),
            "(ESC)-Menu  (Pg Up/Dn)-Next/Prev  (Cur up/dn)-View  (C)hange  (E)dit");
  EXPECT_TRUE(first.cursor_hidden);
  EXPECT_EQ(rig.Snap("still 0").At(4, 29, 16), "Current Block: 0");
  EXPECT_EQ(rig.At(4, 29, 16), "Current Block: 1");
  EXPECT_EQ(rig.At(6, 59, 4), "BLK1");
  EXPECT_EQ(Reads(rig), 2u);  // Page Down on block 0 read nothing
  EXPECT_EQ(rig.LoggedCalls("cdb 08 00 00 01 01 00 len 512 -> ok"), 1u);
}

TEST(BlockViewer, WindowMovesAndPageUpStopsAtTheLastBlock) {
  Rig rig;
  PatternUnit(rig);
  rig.Text("3");
  // Up at the top of the block changes nothing, so the single Down leaves the window one row on,
  // at 0010.
  rig.Keys({kUp, kDown});
  rig.Mark("down");
  rig.Keys({kEnd});
  rig.Mark("end");
  rig.Keys({kDown, kHome});
  rig.Mark("home");
  rig.Text("c");
  rig.Type("7");
  rig.Keys({kPgUp});
  rig.Run();
  EXPECT_EQ(rig.Snap("down").At(6, 4, 4), "0010");
  EXPECT_EQ(rig.Snap("down").At(21, 4, 4), "0100");
  // The last window starts at 512 - 256 = 256, or 0100h, and its bottom row at 01F0h.
  EXPECT_EQ(rig.Snap("end").At(6, 4, 4), "0100");
  EXPECT_EQ(rig.Snap("end").At(21, 4, 4), "01F0");
  EXPECT_EQ(rig.Snap("home").At(6, 4, 4), "0000");
  EXPECT_EQ(rig.At(4, 29, 16), "Current Block: 7");
  EXPECT_EQ(rig.At(6, 4, 4), "0000");  // the window top is kept across blocks
  // The two reads are those of blocks 0 and 7; moving the window reads nothing from the unit.
  EXPECT_EQ(Reads(rig), 2u);           // Page Up on the last block read nothing
}

TEST(BlockViewer, ChangeBlockNumberOutOfRange) {
  Rig rig;
  PatternUnit(rig);
  rig.Text("3c");
  // The unit has 8 blocks. After the refusal the prompt comes back, and Esc leaves it with block 0
  // still current.
  rig.Type("99999999");
  rig.Mark("again");
  rig.Esc();
  rig.Run();
  EXPECT_TRUE(rig.Seen("   VALUE OUT OF RANGE."));
  EXPECT_EQ(rig.Snap("again").At(4, 25, 21), "Input Block Number : ");
  EXPECT_FALSE(rig.Snap("again").cursor_hidden);
  EXPECT_EQ(rig.At(4, 29, 16), "Current Block: 0");
}

TEST(BlockEditor, HexDigitsSetBytesAndWriteStoresTheBlock) {
  Rig rig;
  UnitImage& u = PatternUnit(rig);
  rig.Text("3e");
  rig.Mark("editor");
  // The first digit replaces the high half of a byte, the second the low half, and then the cursor
  // goes on to the next byte. Byte 0 passes from 00h to 40h to 41h while the cursor goes from
  // column 10 to 11 to 13.
  rig.Text("4");
  rig.Mark("high");
  rig.Text("1");
  rig.Mark("low");
  rig.Text("af");      // byte 1 = AFh
  rig.Text("7");       // byte 2: high nibble only
  rig.Keys({kRight});  // byte 3
  rig.Text("w");
  rig.Mark("warning");
  rig.Text("y");
  rig.Run();
  const Snapshot& editor = rig.Snap("editor");
  EXPECT_EQ(editor.At(4, 17, 40), "EDIT BUFFER CONTENTS -- Current Block: 0");
  EXPECT_EQ(editor.At(23, 11, 57), "ESC (Exit edit)  (R)estore  (W)rite BUFFER  (Z)ero BUFFER");
  EXPECT_EQ(editor.At(24, 30, 8), "BYTE : 0");
  EXPECT_EQ(editor.cursor_row, 6);
  EXPECT_EQ(editor.cursor_col, 10);
  EXPECT_EQ(rig.Snap("high").At(6, 10, 2), "40");
  EXPECT_EQ(rig.Snap("high").cursor_col, 11);
  EXPECT_EQ(rig.Snap("low").At(6, 10, 2), "41");
  EXPECT_EQ(rig.Snap("low").At(6, 59, 1), "A");
  EXPECT_EQ(rig.Snap("low").cursor_col, 13);
  EXPECT_EQ(rig.Snap("low").At(24, 30, 8), "BYTE : 1");
  EXPECT_EQ(rig.Snap("warning").At(23, 4, 13), "WARNING......");
  EXPECT_EQ(rig.Snap("warning").At(24, 0, 68),
            "    BUFFER WILL OVERWRITE CURRENT BLOCK CONTENTS.... WRITE (Y/N)    ");
  // Byte 2 was 02h and got only the digit 7, so it becomes 72h: Right moves on without touching
  // the low half.
  EXPECT_EQ(u.Bytes(0, 5), (std::vector<uint8_t>{0x41, 0xAF, 0x72, 0x03, 0x04}));
  EXPECT_EQ(u.Bytes(512, 4), (std::vector<uint8_t>{'B', 'L', 'K', '1'}));
}

TEST(BlockEditor, ZeroThenWriteAndNoKeepsTheBlock) {
  for (bool yes : {true, false}) {
    Rig rig;
    UnitImage& u = PatternUnit(rig);
    const std::vector<uint8_t> before = u.Block(0);
    rig.Text("3e");
    rig.Text("z");
    rig.Mark("zeroed");
    rig.Text(yes ? "wy" : "wn");
    rig.Run();
    // Row 7 starts at offset 10h, where the pattern has 10 11. Row 6 would prove less, as its
    // first byte is 00 anyway.
    EXPECT_EQ(rig.Snap("zeroed").At(7, 10, 5), "00 00");
    EXPECT_EQ(u.Block(0), yes ? std::vector<uint8_t>(512, 0) : before) << yes;
  }
}

TEST(BlockEditor, MovesScrollAtTheWindowEdgesAndStopAtTheBlockEnds) {
  Rig rig;
  PatternUnit(rig);
  rig.Text("3e");
  rig.Keys({kLeft, kUp});
  rig.Mark("start");
  rig.Keys({kEnd});
  rig.Mark("end");
  rig.Keys({kRight, kDown});
  rig.Mark("still end");
  rig.Keys({kHome});
  // Fifteen moves take the cursor from row 6 to row 21; the sixteenth scrolls the window by one
  // row instead. The byte is then 16 * 16 = 256, on the bottom row, 0100h.
  for (int i = 0; i < 16; ++i) rig.Keys({kDown});
  rig.Mark("scrolled");
  rig.Keys({kLeft});
  rig.Mark("left");
  rig.Run();
  EXPECT_EQ(rig.Snap("start").At(24, 30, 8), "BYTE : 0");
  EXPECT_EQ(rig.Snap("end").At(24, 30, 10), "BYTE : 511");
  EXPECT_EQ(rig.Snap("end").cursor_row, 21);
  EXPECT_EQ(rig.Snap("end").cursor_col, 55);
  EXPECT_EQ(rig.Snap("still end").At(24, 30, 10), "BYTE : 511");
  EXPECT_EQ(rig.Snap("scrolled").At(24, 30, 10), "BYTE : 256");
  EXPECT_EQ(rig.Snap("scrolled").At(6, 4, 4), "0010");
  EXPECT_EQ(rig.Snap("scrolled").At(21, 4, 4), "0100");
  EXPECT_EQ(rig.Snap("scrolled").cursor_row, 21);
  // Byte 255 ends the row 00F0h, which is row 20 while the window starts at 0010h. Its column is
  // 10 + 3 * 15 = 55.
  EXPECT_EQ(rig.Snap("left").At(24, 30, 10), "BYTE : 255");
  EXPECT_EQ(rig.Snap("left").cursor_row, 20);
  EXPECT_EQ(rig.Snap("left").cursor_col, 55);
}

TEST(BlockViewer, BlocksFromTwoToThe21UseTheTenByteCommands) {
  // A 6-byte command for block 2^21 would carry LUN 1 and block 0 instead.
  Rig rig;
  UnitImage& u = rig.AddUnit("0.0", 4u << 20);
  // A six-byte command has 21 bits for the block number, so 2097151 (1FFFFFh) is the last block it
  // can reach and 2097152 the first that needs the longer form.
  u.Write(2097151ull * 512, std::string("LOW!"));
  u.Write(2097152ull * 512, std::string("HIGH"));
  rig.Text("3c");
  rig.Type("2097151");
  rig.Mark("below");
  rig.Text("c");
  rig.Type("2097152");
  rig.Mark("above");
  rig.Text("e5a");
  rig.Text("wy");
  rig.Run();
  EXPECT_EQ(rig.Snap("below").At(6, 59, 4), "LOW!");
  EXPECT_EQ(rig.Snap("above").At(6, 59, 4), "HIGH");
  EXPECT_EQ(u.Text(2097152ull * 512, 4), "ZIGH");
  // Block 0 is where the write would land if the block number lost its top bit.
  EXPECT_EQ(u.Bytes(0, 4), std::vector<uint8_t>(4, 0));
  EXPECT_EQ(rig.LoggedCalls("cdb 08 1F FF FF 01 00"), 1u);
  EXPECT_EQ(rig.LoggedCalls("cdb 2A 00 00 20 00 00 00 00 01 00 len 512 -> ok"), 1u);
}

TEST(BlockViewer, BadBlockAndWriteProtectShowTheCommandError) {
  Rig rig;
  UnitImage& u = rig.AddUnit("0.0", 64, 512, "bad = 1\n");
  rig.AddUnit("0.1", 64, 512, "write_protect = yes\n");
  u.Write(0, std::string("GOOD"));
  u.Write(512, std::string("LOST"));
  rig.Text("3");
  // The block number moves on to 1 even though the read fails. The buffer must then show neither
  // GOOD from block 0 nor LOST from the bad block.
  rig.Keys({kPgUp});
  rig.Mark("bad");
  rig.Keys({kEsc});
  rig.Text("1");
  rig.Type("1");
  rig.Text("3e4");
  rig.Text("1wy");
  rig.Mark("protected");
  rig.Run();
  EXPECT_TRUE(rig.Seen("ERROR - Sending SCSI command"));
  EXPECT_EQ(rig.Snap("bad").At(4, 29, 16), "Current Block: 1");
  EXPECT_EQ(rig.Snap("bad").At(6, 59, 4), "....");  // the zero-filled buffer
  // The block number stays 1 on the other unit.
  EXPECT_EQ(rig.LoggedCalls("0.1.0 cdb 0A 00 00 01 01 00 len 512 -> error"), 1u) << rig.Log();
}

TEST(BlockViewer, ReachesAChannelOneUnitNotItsNamesakeOnChannelZero) {
  Rig rig;
  rig.driver_keys = "adapters = 2\n";
  UnitImage& near = PatternUnit(rig, "0.0");
  UnitImage& far = rig.AddUnit("1.0", 8);
  far.Write(0, std::string("FAR!"));
  rig.Text("1");
  // With two adapters, item 1 asks for the channel before the target ID, so this is channel 1 and
  // the next answer ID 0.
  rig.Type("1");
  rig.Type("0");
  rig.Text("3");
  rig.Mark("viewer");
  rig.Text("e4");
  rig.Text("2wy");
  rig.Run();
  EXPECT_EQ(rig.Snap("viewer").At(6, 59, 4), "FAR!");
  EXPECT_EQ(far.Text(0, 4), "BAR!");
  EXPECT_EQ(near.Bytes(0, 4), (std::vector<uint8_t>{0, 1, 2, 3}));
}

TEST(BlockViewer, RefusesBlockSizesItCannotLayOut) {
  // 128 is a multiple of 16 but smaller than the 256-byte window; 520 is large enough but leaves 8
  // bytes over after 32 full rows.
  for (uint32_t size : {128u, 520u}) {
    Rig rig;
    if (size == 520) {
      // No configured unit has a block size outside steps of 128.
      rig.UseRecordingDriver();
      rig.driver.AddUnit(0, 8, static_cast<uint16_t>(size));
    } else {
      rig.AddUnit("0.0", 8, size);
    }
    rig.Text("3");
    rig.Run();
    EXPECT_EQ(rig.At(8, 10, 65),
              "Block Viewer Needs a Block Size of 256 or More, a Multiple of 16.")
        << size;
    EXPECT_TRUE(rig.driver.PassThroughs().empty());
    EXPECT_EQ(rig.LoggedCalls("cdb 08 "), 0u);
  }
}

TEST(BlockViewer, LargerBlocksEndAtTheirLastWindow) {
  Rig rig;
  PatternUnit(rig, "0.0", 2048);
  rig.Text("3");
  rig.Keys({kEnd});
  rig.Run();
  // 2048 - 256 = 1792, or 0700h, is the last window top.
  EXPECT_EQ(rig.At(6, 4, 4), "0700");
  EXPECT_EQ(rig.At(21, 4, 4), "07F0");
  EXPECT_EQ(rig.At(21, 10, 5), "F0 F1");
  EXPECT_EQ(rig.LoggedCalls("cdb 08 00 00 00 01 00 len 2048 -> ok"), 1u) << rig.Log();
}

}  // namespace
}  // namespace zamutil::testing
