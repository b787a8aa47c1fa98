// The block utility on the target daemon's disk: the block viewer and editor, block files,
// drive copy from an emulated disk to the daemon's disk and back, and the device information
// screen of a target without a format page.
#include "zamutil/zamutil.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>

#include "platform/keys.h"
#include "tests/iscsi/target_env.h"
#include "tests/support/screen.h"
#include "tests/support/test_machine.h"

namespace zamiscsi {
namespace {

constexpr uint64_t kBytes = uint64_t{64} << 20;  // both disks

void Put(const std::filesystem::path& file, uint64_t offset, const std::string& bytes) {
  std::fstream f(file, std::ios::binary | std::ios::in | std::ios::out);
  f.seekp(static_cast<std::streamoff>(offset));
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

class UtilityOnTheTarget : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto t = LoadTarget();
    ASSERT_TRUE(t) << "no target daemon: the iscsi_target fixture did not run";
    target_ = *t;
    machine_ = std::make_unique<zamtest::TestMachine>(
        "[unit 0.0]\ntype = disk\nimage = ours.img\n[unit 0.1]\ntype = iscsi\nurl = " +
        target_.Url(target_.disk) + "\n");
    machine_->CreateImage("ours.img", kBytes);
  }
  pc::HeadlessFrontEnd& keys() { return machine_->screen(); }
  void Line(const std::string& text) {
    keys().Text(text);
    keys().Key(pc::keys::kEnter);
  }
  void ChooseTargetUnit() {  // main menu item 1, target 1
    keys().Text("1");
    Line("1");
  }
  // Runs the utility until it ends or waits for a key the script does not hold; the machine
  // stays on for the screen to be read.
  void RunUtility() {
    machine_->Boot("ZAMUTIL.EXE");
    try {
      machine_->Run([](pc::Pc& pc) { zamutil::Run(pc); });
    } catch (const pc::ScriptExhausted&) {
    }
  }
  Target target_;
  std::unique_ptr<zamtest::TestMachine> machine_;
};

TEST_F(UtilityOnTheTarget, ViewerEditorWritesThroughTheTargetAndReadsItBack) {
  Put(target_.DiskImage(), 0, "ZAM!" + std::string(12, '\0'));  // the row the viewer shows
  ChooseTargetUnit();
  keys().Text("3");  // view block 0
  RunUtility();
  EXPECT_TRUE(
      zamtest::ScreenShows(machine_->machine(), 6, 4,
                           "0000: 5A 41 4D 21 00 00 00 00 00 00 00 00 00 00 00 00  ZAM!...."));
  machine_->PowerOff();

  SetUp();
  ChooseTargetUnit();
  keys().Text("3e41wy");  // view block 0, edit, byte 0 = 41h, write, confirm
  RunUtility();
  EXPECT_EQ(ReadBytes(target_.DiskImage(), 0, 4), "AAM!");
  // Read back through the target by the driver.
  machine_->PowerOff();
  Calls calls(machine_->Boot());
  std::vector<uint8_t> block(512);
  ASSERT_FALSE(calls.Blocks(zambios::fn::kRead, 0x08, 0, 1, block.data()).carry);
  EXPECT_EQ(std::string(block.begin(), block.begin() + 4), "AAM!");
}

TEST_F(UtilityOnTheTarget, BlocksSavedToAFileAndLoadedBack) {
  std::string original(3 * 512, '\0');
  for (size_t i = 0; i < original.size(); ++i) original[i] = static_cast<char>(i * 5 + 3);
  Put(target_.DiskImage(), 40 * 512, original);
  ChooseTargetUnit();
  keys().Text("4s");
  Line("40");
  Line("3");
  Line("C:\\SAVED.BLK");
  keys().Text("y");
  keys().Key(pc::keys::kEsc);
  RunUtility();
  machine_->PowerOff();
  const std::string file = ReadText(machine_->Path("drive_c/SAVED.BLK"));
  ASSERT_EQ(file.size(), 6 + original.size());
  EXPECT_EQ(file.substr(6), original);

  Put(target_.DiskImage(), 40 * 512, std::string(original.size(), 'x'));
  SetUp();  // a fresh machine with the file on its drive C:
  machine_->WriteFile("drive_c/SAVED.BLK", file);
  ChooseTargetUnit();
  keys().Text("4l");
  Line("C:\\SAVED.BLK");
  keys().Text("yy");
  RunUtility();
  EXPECT_EQ(ReadBytes(target_.DiskImage(), 40 * 512, original.size()), original);
}

TEST_F(UtilityOnTheTarget, DriveCopyToTheTargetAndBackIsByteForByte) {
  // A source with data in its first, middle and last blocks and random bytes between.
  std::string pattern(1 << 20, '\0');
  std::mt19937 random(9);
  for (char& c : pattern) c = static_cast<char>(random());
  for (uint64_t at : {uint64_t{0}, kBytes / 2, kBytes - pattern.size()}) {
    Put(machine_->Path("ours.img"), at, pattern);
  }
  Put(target_.DiskImage(), 12345, "stale bytes on the target");
  keys().Text("5d");
  Line("1");
  keys().Text("y");
  keys().Key(pc::keys::kEsc);
  keys().Text("7");
  RunUtility();
  machine_->PowerOff();
  const std::string ours = ReadText(machine_->Path("ours.img"));
  ASSERT_EQ(ours.size(), kBytes);
  EXPECT_TRUE(ReadText(target_.DiskImage()) == ours) << "the target's disk differs";

  // Back: an emptied emulated disk filled again from the target.
  std::filesystem::resize_file(machine_->Path("ours.img"), 0);
  std::filesystem::resize_file(machine_->Path("ours.img"), kBytes);
  ChooseTargetUnit();
  keys().Text("5d");
  Line("0");
  keys().Text("y");
  keys().Key(pc::keys::kEsc);
  keys().Text("7");
  RunUtility();
  machine_->PowerOff();
  EXPECT_TRUE(ReadText(machine_->Path("ours.img")) == ours) << "the copy back differs";
}

TEST_F(UtilityOnTheTarget, DeviceInformationWithoutAFormatPage) {
  ChooseTargetUnit();
  keys().Text("6");
  RunUtility();
  const pc::Pc& pc = machine_->machine();
  EXPECT_TRUE(zamtest::ScreenShows(pc, 5, 0, "Vendor Identification: IET     "));
  EXPECT_TRUE(zamtest::ScreenShows(pc, 5, 31, "   Product Identification: VIRTUAL-DISK"));
  EXPECT_TRUE(zamtest::ScreenShows(pc, 9, 16, "Error - Device Does Not Support This Function"));
}

}  // namespace
}  // namespace zamiscsi
