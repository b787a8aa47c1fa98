// The program's pure pieces: the marker search, the nanosecond arithmetic, the command line, and
// reading and writing the driver file through the machine's DOS.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "dwellset/command_line.h"
#include "dwellset/driver_image.h"
#include "tests/support/test_machine.h"

namespace dwellset {
namespace {

// Checks the plain functions through tables of inputs and expected answers, and DriverImage
// through files on a test machine. WithMarkers builds byte buffers for both the search table and
// the file tests. A file test puts a buffer on the machine's drive C:, lets DriverImage read it,
// then looks at the object's state or at the file it writes back. SetBusTimes works on what Read
// found, so the order is Read, SetBusTimes, Write.
std::vector<uint8_t> WithMarkers(size_t size, std::initializer_list<size_t> at) {
  std::vector<uint8_t> bytes(size, 0xAA);
  // The copy has no bounds check, so p + 8 must not exceed size; offset 12 in a 20-byte buffer
  // just fits.
  for (size_t p : at) std::memcpy(bytes.data() + p, "ASC_INIT", 8);
  return bytes;
}

TEST(FindBusTimes, FirstMarkerWithBothBytesInsideTheFile) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    uint32_t length;
    BusPositions expected;
  };
  // Positions count from 1 and are the marker's offset plus 11 and 12: a marker at 4 gives {15,
  // 16}, the bytes at offsets 14 and 15. From offset 0, a length of 12 is therefore just enough
  // and 11 is not. An empty BusPositions means nothing was found.
  const std::vector<Case> cases = {
      {"the first of two markers", WithMarkers(100, {4, 40}), 100, {15, 16}},
      {"marker at offset 0", WithMarkers(12, {0}), 12, {11, 12}},
      {"Bus Off byte just outside", WithMarkers(12, {0}), 11, {}},
      {"a cut-off first marker is passed over", WithMarkers(60, {2, 30}), 60, {13, 14}},
      {"the only marker ends the file", WithMarkers(20, {12}), 20, {}},
      {"empty file", {}, 0, {}},
      {"no marker", std::vector<uint8_t>(64, 'A'), 64, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FindBusTimes(c.bytes, c.length), c.expected) << c.what;
  }
}

TEST(CountFromNs, WholeUnitsInTheLowEightBits) {
  // A unit is 125 ns and the remainder is dropped, so 8124 gives 64. The count wraps at 256 units:
  // 32000 gives 0 and 32125 gives 1. Negative input gives 0 instead of wrapping; -1000 would be -8
  // units, whose low eight bits are 248.
  const std::vector<std::pair<long, int>> cases = {
      {8000, 64}, {8100, 64}, {8124, 64}, {1875, 15}, {124, 0}, {31875, 255},
      {32000, 0}, {32125, 1}, {-1, 0},    {-2, 0},    {-3, 0},  {-1000, 0},
  };
  for (const auto& [ns, count] : cases) EXPECT_EQ(CountFromNs(ns), count) << ns;
}

TEST(CommandLine, SwitchesAndStartOptions) {
  struct Case {
    std::vector<std::string> args;
    std::string options_added;
    int offsets;
    std::string image;
  };
  // A bare /d means 1, a number keeps its low eight bits (300 gives 44), and text that is no
  // number gives 0.
  const std::vector<Case> cases = {
      {{}, "", 0, ""},
      {{"/hi", "/M"}, "HIREZ,B/W,", 0, ""},
      {{"/keepscreen"}, "KEEPSCREEN", 0, ""},
      {{"/d"}, "", 1, ""},
      {{"/D:300"}, "", 300 & 0xFF, ""},
      {{"/D:12345"}, "", 123, ""},  // three characters after the colon
      {{"/D:AB"}, "", 0, ""},
      {{"/LS", "LOGO.SCR", "/M"}, "B/W,", 0, "LOGO.SCR"},
      {{"/ls", "LOGO.SCR"}, "", 0, ""},            // compared as typed
      {{"/M", "/LS", "LOGO.SCR"}, "B/W,", 0, ""},  // only as the first word
      {{"/X", "HELLO"}, "", 0, ""},
  };
  for (const Case& c : cases) {
    const CommandLine cl = ParseCommandLine(c.args);
    const std::string label = c.args.empty() ? "(none)" : c.args[0];
    EXPECT_EQ(cl.start_options, std::string(kBaseStartOptions) + c.options_added) << label;
    EXPECT_EQ(cl.show_offsets, c.offsets) << label;
    EXPECT_EQ(cl.screen_image, c.image) << label;
  }
}

class DriverImageFile : public ::testing::Test {
 protected:
  zamtest::TestMachine rig{""};
  pc::Dos& dos() { return rig.machine().dos(); }
  void File(const std::vector<uint8_t>& bytes) {
    rig.WriteFile("drive_c/ZAMBIO.SYS", std::string(bytes.begin(), bytes.end()));
  }
};

TEST_F(DriverImageFile, ReadsUpTo32767BytesAndRecords60000Beyond) {
  DriverImage image(rig.machine().heap());
  ASSERT_TRUE(image.allocated());
  // The marker starts 12 bytes before the end, so its two bytes are the last two of the largest
  // file accepted.
  File(WithMarkers(32767, {32767 - 12}));
  EXPECT_FALSE(image.Read(dos(), "C:\\ZAMBIO.SYS").has_value());
  EXPECT_EQ(image.length(), 32767u);
  EXPECT_EQ(image.positions(), (BusPositions{32766, 32767}));

  // One byte more is still no error from Read; too_big() and the length report it. The same object
  // is read again, so nothing of the first file may remain.
  File(WithMarkers(32768, {0}));
  EXPECT_FALSE(image.Read(dos(), "C:\\ZAMBIO.SYS").has_value());
  EXPECT_TRUE(image.too_big());
  EXPECT_EQ(image.length(), 60000u);
  EXPECT_FALSE(image.active());
  EXPECT_TRUE(image.contents().empty());
}

TEST_F(DriverImageFile, WriteChangesOnlyTheTwoBytes) {
  std::vector<uint8_t> bytes = WithMarkers(3000, {100, 2000});
  // The pattern spares just the marker at 100 and overwrites the one at 2000. Neighbouring bytes
  // differ, so a shifted write would show; offset 111 holds 777 & 0xFF = 9 before it becomes 0.
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (i < 100 || i >= 108) bytes[i] = static_cast<uint8_t>(i * 7);
  }
  File(bytes);
  DriverImage image(rig.machine().heap());
  ASSERT_FALSE(image.Read(dos(), "C:\\ZAMBIO.SYS").has_value());
  image.SetBusTimes(kDefaultBusOn, 0);
  ASSERT_EQ(image.Write(dos(), "C:\\ZAMBIO.SYS"), 0);
  std::vector<uint8_t> expected = bytes;
  expected[110] = kDefaultBusOn;
  expected[111] = 0;
  const std::string written = rig.ReadFile("drive_c/ZAMBIO.SYS");
  EXPECT_EQ(std::vector<uint8_t>(written.begin(), written.end()), expected);
}

TEST_F(DriverImageFile, FailuresNameTheStep) {
  DriverImage image(rig.machine().heap());
  const auto missing = image.Read(dos(), "C:\\NONE.SYS");
  ASSERT_TRUE(missing.has_value());
  EXPECT_EQ(missing->op, gui::FileOp::kOpen);
  EXPECT_FALSE(image.active());
  // Nothing read: a write has nothing to replace the file with but must not touch other drives.
  EXPECT_NE(image.Write(dos(), "Q:\\ZAMBIO.SYS"), 0);
}

TEST(DriverImageMemory, NoBlockWhenTheHeapIsTooSmall) {
  // Without its block the object must still answer bus_on(), with 0.
  pc::Heap heap(kImageBytes - 8);
  DriverImage image(heap);
  EXPECT_FALSE(image.allocated());
  EXPECT_EQ(image.bus_on(), 0);
}

}  // namespace
}  // namespace dwellset
