// The block utility on the emulated driver with image-backed units: the bytes that reach the images
// and the files, end to end.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "platform/keys.h"
#include "tests/support/test_machine.h"
#include "zamutil/zamutil.h"

namespace {

// Images are addressed by byte, so block n starts at n * 512: block 319, the last one of the
// partition test, starts at byte 163328.
constexpr uint64_t kBlock = 512;

void Put(const std::filesystem::path& image, uint64_t offset, const std::string& bytes) {
  // Opening for both input and output keeps the rest of the image. With output alone the file
  // would be emptied first. This mode does not create a file either, so CreateImage has to come
  // before Put.
  std::fstream f(image, std::ios::binary | std::ios::in | std::ios::out);
  f.seekp(static_cast<std::streamoff>(offset));
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string Get(const std::filesystem::path& image, uint64_t offset, size_t count) {
  std::ifstream f(image, std::ios::binary);
  f.seekg(static_cast<std::streamoff>(offset));
  // The string has its full length from the start, so a read that ends early leaves zero bytes at
  // its end and not a shorter result.
  std::string bytes(count, '\0');
  f.read(bytes.data(), static_cast<std::streamsize>(count));
  return bytes;
}

// Runs the utility until it ends or waits for a key the script does not hold.
void RunUtility(zamtest::TestMachine& m) {
  m.Boot("ZAMUTIL.EXE");
  try {
    // A script that runs dry is an ordinary way for a run to end here, since the scripts stop
    // while the utility still waits for a key. PowerOff therefore follows on both paths, before a
    // test reads the images.
    m.Run([](pc::Pc& pc) { zamutil::Run(pc); });
  } catch (const pc::ScriptExhausted&) {
  }
  m.PowerOff();
}

void TypeLine(pc::HeadlessFrontEnd& keys, const std::string& text) {
  keys.Text(text);
  keys.Key(pc::keys::kEnter);
}

// Both disks answer at target 0 and differ only in the channel, so a write that ignored the
// channel would land in near.img. The answers 1 and 0 select unit 1.0.
TEST(OnTheDriver, EditorWritesTheChannelOneUnitNotTheDiskAtTheSameTargetOnChannelZero) {
  zamtest::TestMachine m(
      "[driver]\nadapters = 2\n"
      "[unit 0.0]\ntype = disk\nimage = near.img\n"
      "[unit 1.0]\ntype = disk\nimage = far.img\n");
  m.CreateImage("near.img", 64 * kBlock);
  m.CreateImage("far.img", 64 * kBlock);
  Put(m.Path("near.img"), 0, "NEAR");
  Put(m.Path("far.img"), 0, "FAR!");
  pc::HeadlessFrontEnd& keys = m.screen();
  keys.Text("1");
  TypeLine(keys, "1");
  TypeLine(keys, "0");
  // The 41 in the middle is a byte in hexadecimal, the letter A. It replaces the first byte of the
  // block, which turns FAR! into AAR!.
  keys.Text("3e41wy");
  RunUtility(m);
  EXPECT_EQ(Get(m.Path("far.img"), 0, 4), "AAR!");
  EXPECT_EQ(Get(m.Path("near.img"), 0, 4), "NEAR");
}

TEST(OnTheDriver, SaveOfBlockZeroGivesAFileOf518Bytes) {
  zamtest::TestMachine m("[unit 0.0]\ntype = disk\nimage = d.img\n");
  m.CreateImage("d.img", 64 * kBlock);
  Put(m.Path("d.img"), 0, "BOOT");
  pc::HeadlessFrontEnd& keys = m.screen();
  keys.Text("4s");
  TypeLine(keys, "0");
  TypeLine(keys, "1");
  TypeLine(keys, "C:\\B0.BLK");
  keys.Text("y");
  RunUtility(m);
  std::filesystem::path file;
  // The search goes by file name through the whole machine folder, so the test does not depend on
  // the subfolder that holds drive C:.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(m.folder())) {
    if (entry.path().filename() == "B0.BLK") file = entry.path();
  }
  ASSERT_FALSE(file.empty());
  // 518 is a header of 6 bytes plus one block of 512.
  ASSERT_EQ(std::filesystem::file_size(file), 518u);
  // The length 10 is given because the zero bytes would otherwise end the string early. BOOT is a
  // literal of its own because its B is a hexadecimal digit and would be read as part of the
  // escape \x01.
  EXPECT_EQ(Get(file, 0, 10), std::string("\x6A\x6A\x00\x00\x00\x01"
                                          "BOOT",
                                          10));
}

TEST(OnTheDriver, PartitionAddedToAUnitWithoutPartitions) {
  zamtest::TestMachine m(
      "[unit 0.0]\ntype = disk\nimage = src.img\n"
      "[unit 0.1]\ntype = disk\nimage = dst.img\n");
  m.CreateImage("src.img", 2048 * kBlock);
  m.CreateImage("dst.img", 2048 * kBlock);
  // One partition of 256 blocks (groups 4 to 20) with its description and data.
  std::string entry(16, '\0');
  // Bytes 2 to 5 hold the first group and bytes 6 to 9 the end group, low byte first. A group is
  // 16 blocks and the end is exclusive: 4 * 16 = 64 is the first block and 20 * 16 - 1 = 319 the
  // last, 256 blocks in all.
  entry[0] = 1;
  entry[2] = 4;
  entry[6] = 20;
  Put(m.Path("src.img"), 0, entry);
  Put(m.Path("src.img"), 510, "\x5C\xAE");
  Put(m.Path("src.img"), kBlock, "  COPIED");
  Put(m.Path("src.img"), 64 * kBlock, "FIRST");
  // The marks sit in the first and the last block of the partition, so a copy that stops one block
  // short fails the test.
  Put(m.Path("src.img"), 319 * kBlock, "LAST");
  pc::HeadlessFrontEnd& keys = m.screen();
  keys.Text("5p");
  TypeLine(keys, "1");
  keys.Text("y");
  TypeLine(keys, "1");
  TypeLine(keys, "0");
  keys.Text("y");
  RunUtility(m);
  const std::string b0 = Get(m.Path("dst.img"), 0, 512);
  EXPECT_EQ(b0.substr(0, 10), std::string("\x01\x00\x04\x00\x00\x00\x14\x00\x00\x00", 10));
  // The second entry stays zero: the copy adds one entry to the table and no more.
  EXPECT_EQ(b0.substr(16, 16), std::string(16, '\0'));
  // The source image has no such text, so the utility writes it itself when it sets up the table
  // of the empty unit.
  EXPECT_EQ(b0.substr(496, 9), "TKL-ZAM01");
  EXPECT_EQ(b0.substr(510, 2), "\x5C\xAE");
  EXPECT_EQ(Get(m.Path("dst.img"), kBlock, 8), "  COPIED");
  EXPECT_EQ(Get(m.Path("dst.img"), 64 * kBlock, 5), "FIRST");
  EXPECT_EQ(Get(m.Path("dst.img"), 319 * kBlock, 4), "LAST");
}

TEST(OnTheDriver, DeviceInformationShowsTheConfiguredIdentification) {
  zamtest::TestMachine m(
      "[unit 0.0]\ntype = disk\nimage = d.img\nvendor = NEC\nproduct = D3847\nrevision = 0407\n");
  m.CreateImage("d.img", 64 * kBlock);
  m.screen().Text("6");
  // The steps of RunUtility are repeated here without PowerOff, as the checks below read the
  // screen of the machine after the run.
  m.Boot("ZAMUTIL.EXE");
  try {
    m.Run([](pc::Pc& pc) { zamutil::Run(pc); });
  } catch (const pc::ScriptExhausted&) {
  }
  // The vendor is padded with blanks to eight characters. The label takes 23 columns, so 23 + 8 =
  // 31 is the column where the next check begins.
  EXPECT_TRUE(zamtest::ScreenShows(m.machine(), 5, 0, "Vendor Identification: NEC     "));
  EXPECT_TRUE(zamtest::ScreenShows(m.machine(), 5, 31, "   Product Identification: D3847"));
  EXPECT_TRUE(zamtest::ScreenShows(m.machine(), 6, 27, "Firmware Revision: 0407"));
  EXPECT_TRUE(zamtest::ScreenShows(m.machine(), 8, 0, "Tracks per Zone             : "));
  EXPECT_TRUE(zamtest::ScreenShows(m.machine(), 9, 45, "Number of Cylinders   : "));
}

}  // namespace
