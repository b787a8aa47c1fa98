// The figures of the progress windows, formatted into a caller's buffer without allocation:
// they are written after every command of a run.
#pragma once
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string_view>

namespace prep {

// The widths both windows give a figure row: the block count, its bytes and the per cent.
constexpr int kFigureCountWidth = 9;
constexpr int kFigureBytesWidth = 11;
constexpr int kFigurePercentWidth = 6;

struct FigureBuffer {
  char text[32];
};

// value right-aligned in width characters (wider when it needs more).
inline std::string_view FigureRight(FigureBuffer& out, uint64_t value, int width) {
  char digits[24];
  const char* end = std::to_chars(digits, digits + sizeof(digits), value).ptr;
  const int n = static_cast<int>(end - digits);
  const int pad = n < width ? width - n : 0;
  for (int i = 0; i < pad; ++i) out.text[i] = ' ';
  for (int i = 0; i < n; ++i) out.text[pad + i] = digits[i];
  return std::string_view(out.text, static_cast<size_t>(pad + n));
}

// count as hundredths of a per cent of denominator, rounded; 0 for an empty denominator.
inline int64_t PercentHundredths(int64_t count, int64_t denominator) {
  if (denominator <= 0 || count <= 0) return 0;
  return std::llround(static_cast<double>(count) * 10000.0 / static_cast<double>(denominator));
}

// A percentage given in hundredths: two decimals, right-aligned in width, then "%".
inline std::string_view FigurePercent(FigureBuffer& out, int64_t hundredths,
                                      int width = kFigurePercentWidth) {
  FigureBuffer whole;
  const std::string_view w =
      FigureRight(whole, static_cast<uint64_t>(hundredths / 100), width > 3 ? width - 3 : 1);
  size_t n = 0;
  for (const char c : w) out.text[n++] = c;
  out.text[n++] = '.';
  out.text[n++] = static_cast<char>('0' + hundredths % 100 / 10);
  out.text[n++] = static_cast<char>('0' + hundredths % 10);
  out.text[n++] = '%';
  return std::string_view(out.text, n);
}

}  // namespace prep
