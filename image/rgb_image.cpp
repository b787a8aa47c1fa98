/*
 * Holds the checked construction of a picture and the clipped rectangle fill, which the
 * constructor also uses to set the first colour.
 */
#include "image/rgb_image.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace image {

RgbImage::RgbImage(int width, int height, Rgb fill) : width_(width), height_(height) {
  if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide) {
    throw std::invalid_argument("a picture of " + std::to_string(width) + " x " +
                                std::to_string(height) + " pixels (each side 1 to " +
                                std::to_string(kMaxSide) + ")");
  }
  // Needs width_ already set, since row_bytes() is computed from it.
  pixels_.resize(row_bytes() * static_cast<size_t>(height));
  Fill(0, 0, width, height, fill);
}

void RgbImage::Fill(int x, int y, int w, int h, Rgb c) {
  const int x0 = std::max(x, 0);
  const int y0 = std::max(y, 0);
  // Added in 64 bits, as x + w may not fit an int; a negative w leaves an empty range.
  const auto x1 = static_cast<int>(std::min<int64_t>(int64_t{x} + w, width_));
  const auto y1 = static_cast<int>(std::min<int64_t>(int64_t{y} + h, height_));
  for (int row = y0; row < y1; ++row) {
    for (int col = x0; col < x1; ++col) Set(col, row, c);
  }
}

}  // namespace image
