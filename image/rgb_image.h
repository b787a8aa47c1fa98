// A picture in memory: width × height pixels of 8-bit red, green and blue, rows from the top,
// three bytes a pixel and no padding, as the PNG writer takes it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace image {

struct Rgb {
  uint8_t r = 0;
  uint8_t g = 0;
  uint8_t b = 0;
  bool operator==(const Rgb&) const = default;
};

class RgbImage {
 public:
  // The largest side taken; a bigger picture is refused (std::invalid_argument) before any
  // memory is taken for it.
  static constexpr int kMaxSide = 16384;

  RgbImage() = default;
  RgbImage(int width, int height, Rgb fill = {});

  int width() const { return width_; }
  int height() const { return height_; }
  bool empty() const { return width_ == 0; }
  // Pre: 0 <= x < width, 0 <= y < height.
  Rgb At(int x, int y) const {
    const uint8_t* p = &pixels_[Offset(x, y)];
    return {p[0], p[1], p[2]};
  }
  void Set(int x, int y, Rgb c) {
    uint8_t* p = &pixels_[Offset(x, y)];
    p[0] = c.r;
    p[1] = c.g;
    p[2] = c.b;
  }
  // Fills a rectangle; the part outside the picture is left out.
  void Fill(int x, int y, int w, int h, Rgb c);

  const uint8_t* data() const { return pixels_.data(); }
  uint8_t* data() { return pixels_.data(); }
  size_t row_bytes() const { return static_cast<size_t>(width_) * 3; }

 private:
  size_t Offset(int x, int y) const {
    return static_cast<size_t>(y) * row_bytes() + static_cast<size_t>(x) * 3;
  }

  int width_ = 0;
  int height_ = 0;
  std::vector<uint8_t> pixels_;
};

}  // namespace image
