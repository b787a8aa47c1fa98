// The figures of the progress windows, formatted into a caller's buffer without allocation:
// they are written after every command of a run, so the digits are set from the right, two at
// a time, straight into their place.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace prep {

// The widths both windows give a figure row: the block count, its bytes and the per cent.
constexpr int kFigureCountWidth = 9;
constexpr int kFigureBytesWidth = 11;
constexpr int kFigurePercentWidth = 6;

struct FigureBuffer {
  char text[32];
};

namespace figures {

inline constexpr char kDigitPairs[] =
    "0001020304050607080910111213141516171819202122232425262728293031323334353637383940414243444546"
    "4748495051525354555657585960616263646566676869707172737475767778798081828384858687888990919293"
    "949596979899";

// Sets value's digits to end just before `end`; answers where they begin.
inline char* DigitsBefore(char* end, uint64_t value) {
  char* p = end;
  while (value >= 100) {
    const auto pair = static_cast<size_t>(value % 100);
    value /= 100;
    p -= 2;
    std::memcpy(p, kDigitPairs + 2 * pair, 2);
  }
  if (value >= 10) {
    p -= 2;
    std::memcpy(p, kDigitPairs + 2 * value, 2);
  } else {
    *--p = static_cast<char>('0' + value);
  }
  return p;
}

// Blanks before `begin` until the text from there to `end` is `width` long; answers its start.
inline char* PaddedTo(FigureBuffer& out, char* begin, const char* end, int width) {
  const char* const first = std::max(end - std::max(width, 0), static_cast<const char*>(out.text));
  while (begin > first) *--begin = ' ';
  return begin;
}

}  // namespace figures

// value right-aligned in width characters (wider when it needs more).
inline std::string_view FigureRight(FigureBuffer& out, uint64_t value, int width) {
  char* const end = out.text + sizeof(out.text);
  const char* begin = figures::PaddedTo(out, figures::DigitsBefore(end, value), end, width);
  return std::string_view(begin, static_cast<size_t>(end - begin));
}

// count as hundredths of a per cent of denominator, rounded; 0 for an empty denominator.
inline int64_t PercentHundredths(int64_t count, int64_t denominator) {
  if (denominator <= 0 || count <= 0) return 0;
  return std::llround(static_cast<double>(count) * 10000.0 / static_cast<double>(denominator));
}

// A percentage given in hundredths: two decimals, right-aligned in width, then "%".
inline std::string_view FigurePercent(FigureBuffer& out, int64_t hundredths,
                                      int width = kFigurePercentWidth) {
  char* const end = out.text + sizeof(out.text);
  const auto h = static_cast<uint64_t>(hundredths);
  char* p = end;
  *--p = '%';
  p -= 2;
  std::memcpy(p, figures::kDigitPairs + 2 * (h % 100), 2);
  *--p = '.';
  // The whole per cents right-aligned in width - 3 (at least one place), the "%" beyond it.
  const char* begin = figures::PaddedTo(out, figures::DigitsBefore(p, h / 100), end - 1,
                                        std::max(width - 3, 1) + 3);
  return std::string_view(begin, static_cast<size_t>(end - begin));
}

}  // namespace prep
