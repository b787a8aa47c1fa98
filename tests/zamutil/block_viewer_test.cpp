// Main-menu item 3: the block dump, moving through blocks and the window, and the editor.
#include <gtest/gtest.h>

#include "tests/zamutil/rig.h"

namespace zamutil::testing {
namespace {

using namespace pc::keys;

// A unit of 8 blocks whose bytes are their offset in the block (low byte) and block 1 starts with
// "BLK1".
FakeUnit& PatternUnit(Rig& rig, uint8_t address = 0, uint16_t block_size = 512) {
  FakeUnit& u = rig.driver.AddUnit(address, 8, block_size);
  for (uint32_t b = 0; b < 8; ++b) {
    for (uint32_t i = 0; i < block_size; ++i) u.block(b)[i] = static_cast<uint8_t>(i);
  }
  std::copy_n("BLK1", 4, u.block(1));
  return u;
}

size_t Reads(const Rig& rig) {
  size_t n = 0;
  for (const PassThroughCall& c : rig.driver.pass_throughs) n += (c.cdb[0] == 0x08);
  return n;
}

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
  const PassThroughCall& read = rig.driver.pass_throughs.back();
  EXPECT_EQ(read.cdb, (std::vector<uint8_t>{0x08, 0, 0, 1, 1, 0}));
  EXPECT_EQ(read.length, 512);
}

TEST(BlockViewer, WindowMovesAndPageUpStopsAtTheLastBlock) {
  Rig rig;
  PatternUnit(rig);
  rig.Text("3");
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
  EXPECT_EQ(rig.Snap("end").At(6, 4, 4), "0100");
  EXPECT_EQ(rig.Snap("end").At(21, 4, 4), "01F0");
  EXPECT_EQ(rig.Snap("home").At(6, 4, 4), "0000");
  EXPECT_EQ(rig.At(4, 29, 16), "Current Block: 7");
  EXPECT_EQ(rig.At(6, 4, 4), "0000");  // the window top is kept across blocks
  EXPECT_EQ(Reads(rig), 2u);           // Page Up on the last block read nothing
}

TEST(BlockViewer, ChangeBlockNumberOutOfRange) {
  Rig rig;
  PatternUnit(rig);
  rig.Text("3c");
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
  FakeUnit& u = PatternUnit(rig);
  rig.Text("3e");
  rig.Mark("editor");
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
  EXPECT_EQ(u.block(0)[0], 0x41);
  EXPECT_EQ(u.block(0)[1], 0xAF);
  EXPECT_EQ(u.block(0)[2], 0x72);
  EXPECT_EQ(u.block(0)[3], 0x03);
  EXPECT_EQ(rig.driver.pass_throughs.back().cdb, (std::vector<uint8_t>{0x0A, 0, 0, 0, 1, 0}));
  EXPECT_EQ(rig.driver.pass_throughs.back().al, 0x80);
}

TEST(BlockEditor, ZeroThenWriteAndNoKeepsTheBlock) {
  for (bool yes : {true, false}) {
    Rig rig;
    FakeUnit& u = PatternUnit(rig);
    rig.Text("3e");
    rig.Text("z");
    rig.Mark("zeroed");
    rig.Text(yes ? "wy" : "wn");
    rig.Run();
    EXPECT_EQ(rig.Snap("zeroed").At(7, 10, 5), "00 00");
    EXPECT_EQ(u.block(0)[17], yes ? 0 : 17) << yes;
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
  EXPECT_EQ(rig.Snap("left").At(24, 30, 10), "BYTE : 255");
  EXPECT_EQ(rig.Snap("left").cursor_row, 20);
  EXPECT_EQ(rig.Snap("left").cursor_col, 55);
}

TEST(BlockViewer, BlocksFromTwoToThe21UseTheTenByteCommands) {
  Rig rig;
  FakeUnit& u = rig.driver.AddUnit(0, 8);
  u.reported_last_block = 0x3FFFFF;
  rig.Text("3c");
  rig.Type("2097151");
  rig.Text("c");
  rig.Type("2097152");
  rig.Text("e");
  rig.Text("wy");
  rig.Run();
  std::vector<std::vector<uint8_t>> cdbs;
  for (const PassThroughCall& c : rig.driver.pass_throughs) cdbs.push_back(c.cdb);
  ASSERT_GE(cdbs.size(), 4u);
  EXPECT_EQ(cdbs[1], (std::vector<uint8_t>{0x08, 0x1F, 0xFF, 0xFF, 1, 0}));
  EXPECT_EQ(cdbs[2], (std::vector<uint8_t>{0x28, 0, 0, 0x20, 0, 0, 0, 0, 1, 0}));
  EXPECT_EQ(cdbs.back(), (std::vector<uint8_t>{0x2A, 0, 0, 0x20, 0, 0, 0, 0, 1, 0}));
  EXPECT_TRUE(rig.Seen("ERROR - Sending SCSI command"));  // the small image has no such block
}

TEST(BlockViewer, ReachesAChannelOneUnitNotItsNamesakeOnChannelZero) {
  Rig rig;
  rig.driver.adapters = 2;
  FakeUnit& near = PatternUnit(rig, 0);
  FakeUnit& far = rig.driver.AddUnit(64, 8);
  std::copy_n("FAR!", 4, far.block(0));
  rig.Text("1");
  rig.Type("1");
  rig.Type("0");
  rig.Text("3");
  rig.Mark("viewer");
  rig.Text("e4");
  rig.Text("2wy");
  rig.Run();
  EXPECT_EQ(rig.Snap("viewer").At(6, 59, 4), "FAR!");
  EXPECT_EQ(far.block(0)[0], 0x42);
  EXPECT_EQ(near.block(0)[0], 0x00);
  for (const PassThroughCall& c : rig.driver.pass_throughs) {
    EXPECT_EQ(c.channel, 1);
    EXPECT_EQ(c.al & 0x7F, 0);
  }
}

TEST(BlockViewer, RefusesBlockSizesItCannotLayOut) {
  for (uint16_t size : {128, 520}) {
    Rig rig;
    rig.driver.AddUnit(0, 8, size);
    rig.Text("3");
    rig.Run();
    EXPECT_EQ(rig.At(8, 10, 65),
              "Block Viewer Needs a Block Size of 256 or More, a Multiple of 16.")
        << size;
    EXPECT_TRUE(rig.driver.pass_throughs.empty());
  }
}

TEST(BlockViewer, LargerBlocksEndAtTheirLastWindow) {
  Rig rig;
  PatternUnit(rig, 0, 2048);
  rig.Text("3");
  rig.Keys({kEnd});
  rig.Run();
  EXPECT_EQ(rig.At(6, 4, 4), "0700");
  EXPECT_EQ(rig.At(21, 4, 4), "07F0");
  EXPECT_EQ(rig.driver.pass_throughs.back().length, 2048);
}

}  // namespace
}  // namespace zamutil::testing
