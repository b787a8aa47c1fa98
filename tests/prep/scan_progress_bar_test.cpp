// The progress line of a command-line scan: what it says, and that it fits its terminal.
#include "prep/scan_progress_bar.h"

#include <gtest/gtest.h>

namespace preptest {
namespace {

TEST(ScanProgressLine, SaysShareBlocksSpeedAndTimeLeftWithinTheWidth) {
  struct Case {
    prep::ProgressFigures figures;
    int columns;
    const char* expected;
  };
  // Each expected line is one character shorter than its columns: 79 for 80, 60 for 61, 39 for 40.
  // The bar takes what the figures leave, so half of 28 cells is 14 marks. A time of -1 prints as
  // --:--, and 3725 seconds as 1:02:05, where the cut drops " left".
  const Case cases[] = {
      {{32768, 65536, 12.5, 2},
       80,
       "[##############..............]  50.0%  32768/65536 blocks  12.5 MB/s  0:02 left"},
      {{0, 1000, 0, -1},
       80,
       "[..................................]  0.0%  0/1000 blocks  0.0 MB/s  --:-- left"},
      {{1000, 1000, 80.25, 0}, 61, "[##########]  100.0%  1000/1000 blocks  80.2 MB/s  0:00 left"},
      // Too narrow for a bar: the figures alone, cut to the width.
      {{5, 10, 1, 3725}, 40, "  50.0%  5/10 blocks  1.0 MB/s  1:02:05"},
  };
  for (const Case& c : cases) {
    const std::string line = prep::ProgressLine("", c.figures, c.columns);
    EXPECT_EQ(line, c.expected);
    EXPECT_LT(line.size(), static_cast<size_t>(c.columns)) << "a line never wraps";
  }
  // rfind with position 0 is a prefix test: the caller's text stands before the bar.
  EXPECT_EQ(prep::ProgressLine("2 of 3 units  ", {1, 2, 0, -1}, 200).rfind("2 of 3 units  [", 0),
            0u);
}

TEST(ScanProgressLine, TheRateComesFromTheBlocksSinceTheStart) {
  prep::ProgressRate rate;
  const auto start = prep::ProgressRate::Clock::time_point{} + std::chrono::seconds(100);
  // The 1000 blocks already done at the start don't count: 2000 blocks in 2 seconds are 0.512
  // MB/s, and the 8000 left take 8 seconds.
  rate.Start(1000, start);
  const prep::ProgressFigures f = rate.Figures(3000, 11000, 512, start + std::chrono::seconds(2));
  EXPECT_DOUBLE_EQ(f.mb_per_s, 2000 * 512 / 1e6 / 2);
  EXPECT_DOUBLE_EQ(f.seconds_left, 8000 * 2 / 2000.0);
  EXPECT_LT(rate.Figures(1000, 11000, 512, start).seconds_left, 0) << "nothing done yet";
}

}  // namespace
}  // namespace preptest
