// Text-mode video memory as the programs address it: rows of cells, each a code page 437
// character byte followed by an attribute byte, 160 bytes a row. Only the configured
// adapter's segment (B800h colour, B000h monochrome) is memory; the other segment drops
// writes and reads FFh, so a program's monochrome probe finds the configured adapter.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace pc {

enum class VideoAdapter { Vga, Ega, Mono };

class VideoMemory {
 public:
  static constexpr uint16_t kColorSegment = 0xB800;
  static constexpr uint16_t kMonoSegment = 0xB000;
  static constexpr int kCols = 80;
  static constexpr int kMaxRows = 50;
  static constexpr size_t kSegmentBytes = 0x8000;  // 32 KB of text memory on the adapter

  explicit VideoMemory(VideoAdapter adapter);

  VideoAdapter adapter() const { return adapter_; }
  uint16_t segment() const { return adapter_ == VideoAdapter::Mono ? kMonoSegment : kColorSegment; }

  // Byte access by segment:offset. Addresses outside the adapter's memory read FFh and drop writes.
  uint8_t Peek(uint16_t seg, uint16_t offset) const;
  void Poke(uint16_t seg, uint16_t offset, uint8_t value);

  // The text page as a flat array (row * 160 + col * 2 = character, + 1 = attribute).
  uint8_t* data() { return mem_.data(); }
  const uint8_t* data() const { return mem_.data(); }
  uint8_t Char(int row, int col) const { return mem_[Offset(row, col)]; }
  uint8_t Attr(int row, int col) const { return mem_[Offset(row, col) + 1]; }
  void Set(int row, int col, uint8_t ch, uint8_t attr) {
    mem_[Offset(row, col)] = ch;
    mem_[Offset(row, col) + 1] = attr;
    ++generation_;
  }

  // Rows currently shown (25, 43 or 50) and columns (80). Set by the video BIOS.
  int rows() const { return rows_; }
  int cols() const { return kCols; }
  void set_rows(int rows) { rows_ = rows; }

  // Incremented by every write through Set and Poke; code that writes through data() calls
  // Touch. The presenter sends no frame while it stays the same.
  uint64_t generation() const { return generation_; }
  void Touch() { ++generation_; }

  static size_t Offset(int row, int col) {
    return static_cast<size_t>(row) * 160 + static_cast<size_t>(col) * 2;
  }

 private:
  VideoAdapter adapter_;
  int rows_ = 25;
  uint64_t generation_ = 0;
  std::vector<uint8_t> mem_;
};

}  // namespace pc
