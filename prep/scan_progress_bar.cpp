/*
 * Turns block counts into one line of progress text and keeps that line redrawn in place on a
 * terminal. ProgressRate::Figures derives speed and time left from the blocks moved since Start,
 * ProgressLine fits them to the width Columns reports, and TerminalLine draws the result. shown_,
 * the length of the text now on screen, links Show and Clear.
 */
#include "prep/scan_progress_bar.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>

namespace prep {
namespace {

constexpr int kDefaultColumns = 80;
constexpr int kMinBar = 10;
constexpr int kMaxBar = 40;
constexpr auto kRedrawEvery = std::chrono::milliseconds(100);

std::string Fixed(double value, int decimals) {
  char text[32];
  std::snprintf(text, sizeof(text), "%.*f", decimals, value);
  return text;
}

}  // namespace

std::string Duration(double seconds) {
  // Rounds before splitting, so 59.6 gives 1:00 and not 0:60; a negative time counts as 0.
  const auto total = static_cast<int64_t>(std::llround(std::max(seconds, 0.0)));
  const int64_t h = total / 3600, m = total / 60 % 60, s = total % 60;
  char text[32];
  if (h > 0) {
    std::snprintf(text, sizeof(text), "%lld:%02lld:%02lld", static_cast<long long>(h),
                  static_cast<long long>(m), static_cast<long long>(s));
  } else {
    std::snprintf(text, sizeof(text), "%lld:%02lld", static_cast<long long>(m),
                  static_cast<long long>(s));
  }
  return text;
}

std::string ProgressLine(const std::string& prefix, const ProgressFigures& f, int columns) {
  const double share =
      f.total > 0 ? std::clamp(static_cast<double>(f.done) / static_cast<double>(f.total), 0.0, 1.0)
                  : 0.0;
  std::string figures = "  " + Fixed(share * 100, 1) + "%  " + std::to_string(f.done) + "/" +
                        std::to_string(f.total) + " blocks  " + Fixed(f.mb_per_s, 1) + " MB/s";
  figures += f.seconds_left >= 0 ? "  " + Duration(f.seconds_left) + " left" : "  --:-- left";
  // One column stays free against wrapping and two go to the brackets: 80 columns, no prefix and
  // 49 characters of figures leave 28, of which a share of 0.5 fills 14. Below kMinBar the bar is
  // dropped.
  const int room = columns - 1 - static_cast<int>(prefix.size() + figures.size()) - 2;
  std::string line = prefix;
  if (room >= kMinBar) {
    const int bar = std::min(room, kMaxBar);
    const int full = static_cast<int>(share * bar);
    line += "[" + std::string(static_cast<size_t>(full), '#') +
            std::string(static_cast<size_t>(bar - full), '.') + "]";
  }
  line += figures;
  if (columns > 1 && line.size() > static_cast<size_t>(columns - 1)) {
    line.resize(static_cast<size_t>(columns - 1));
  }
  return line;
}

ProgressFigures ProgressRate::Figures(int64_t done, int64_t total, uint16_t block_size,
                                      Clock::time_point now) const {
  ProgressFigures f;
  f.done = done;
  f.total = total;
  const double seconds = std::chrono::duration<double>(now - start_).count();
  const int64_t moved = done - start_done_;
  // Until time has passed and blocks have moved, seconds_left keeps its -1, which ProgressLine
  // shows as --:--.
  if (seconds > 0 && moved > 0) {
    f.mb_per_s = static_cast<double>(moved) * block_size / 1e6 / seconds;
    // Assumes the average pace so far: 1000 blocks in 2 seconds with 3000 to go gives 6 seconds.
    f.seconds_left = static_cast<double>(total - done) * seconds / static_cast<double>(moved);
  }
  return f;
}

bool TerminalLine::Due(std::chrono::steady_clock::time_point now) const {
  return now - last_ >= kRedrawEvery;
}

void TerminalLine::Show(const std::string& line, bool force) {
  const auto now = std::chrono::steady_clock::now();
  if (!force && !Due(now)) return;
  last_ = now;
  std::string text = "\r" + line;
  // A carriage return erases nothing, so blanks cover the tail of a longer previous line.
  if (line.size() < shown_) text.append(shown_ - line.size(), ' ');
  std::fputs(text.c_str(), out_);
  std::fflush(out_);
  shown_ = line.size();
}

void TerminalLine::Clear() {
  // With nothing on screen no byte is written, so repeated calls and the destructor add no output.
  if (shown_ == 0) return;
  std::fputs(("\r" + std::string(shown_, ' ') + "\r").c_str(), out_);
  std::fflush(out_);
  shown_ = 0;
}

int TerminalLine::Columns() const {
  winsize size{};
  if (::ioctl(::fileno(out_), TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  return kDefaultColumns;
}

}  // namespace prep
