// The progress of a command-line scan on a terminal: one line on stderr, redrawn in place a few
// times a second, with a bar, the percentage, the blocks done, the speed and the time left.
#pragma once
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

namespace prep {

struct ProgressFigures {
  int64_t done = 0;   // blocks
  int64_t total = 0;  // blocks
  double mb_per_s = 0;
  double seconds_left = -1;  // negative: not known yet
};

// The line for a terminal of `columns` columns (at most columns - 1 characters, so it never
// wraps), behind `prefix` ("0.1 ", or empty):
//   "[##########..........]  50.0%  32768/65536 blocks  12.5 MB/s  0:02 left"
std::string ProgressLine(const std::string& prefix, const ProgressFigures& f, int columns);

// "0:07", "12:30", "1:02:03".
std::string Duration(double seconds);

// Speed and time left from blocks done since a start.
class ProgressRate {
 public:
  using Clock = std::chrono::steady_clock;
  void Start(int64_t done, Clock::time_point now) {
    start_done_ = done;
    start_ = now;
  }
  ProgressFigures Figures(int64_t done, int64_t total, uint16_t block_size,
                          Clock::time_point now) const;

 private:
  int64_t start_done_ = 0;
  Clock::time_point start_{};
};

// Draws lines on a terminal: at most ten times a second, padded over the previous line, and
// wiped before a message is printed or at the end.
class TerminalLine {
 public:
  explicit TerminalLine(std::FILE* out) : out_(out) {}
  ~TerminalLine() { Clear(); }
  // Draws when the last drawing is 100 ms ago (or force).
  void Show(const std::string& line, bool force = false);
  // Whether a Show at `now` would draw: a caller on a hot path composes the line only then.
  bool Due(std::chrono::steady_clock::time_point now) const;
  void Clear();
  // The terminal's width, from the terminal (80 when it does not say).
  int Columns() const;

 private:
  std::FILE* out_;
  size_t shown_ = 0;
  std::chrono::steady_clock::time_point last_{};
};

}  // namespace prep
