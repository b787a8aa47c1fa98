// The driver file in memory: its bytes, its length and the positions of the Bus On and Bus Off
// bytes behind the "ASC_INIT" marker; reading the file in and writing it back in one step.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "gui/resource/io_error.h"

namespace pc {
class Dos;
class Heap;
}  // namespace pc

namespace dwellset {

constexpr size_t kImageBytes = 32768;      // the memory block the file is read into
constexpr uint32_t kMaxFileBytes = 32767;  // longer files are not read
constexpr uint32_t kTooBigLength = 60000;  // the length recorded for such a file
constexpr uint8_t kDefaultBusOn = 64;      // 8000 ns
constexpr uint8_t kDefaultBusOff = 15;     // 1875 ns
constexpr long kNsPerCount = 125;

// 1-based positions of the two bytes; 0 when no marker was found.
struct BusPositions {
  uint32_t on = 0;
  uint32_t off = 0;
  bool operator==(const BusPositions&) const = default;
};

// The first "ASC_INIT" whose two setting bytes (marker offsets 10 and 11) lie inside the first
// length bytes. Pre: length <= bytes.size().
BusPositions FindBusTimes(std::span<const uint8_t> bytes, uint32_t length);

// A time in nanoseconds as the byte stored: whole 125 ns units, reduced to the low 8 bits. The
// input field's -1, -2, -3 (ESC, Tab, Shift-Tab) give 0, and so does any negative number typed:
// a time below zero means none, where its 8-bit remainder would store a long time (-1000 as 248).
uint8_t CountFromNs(long ns);
inline long NsFromCount(uint8_t count) { return count * kNsPerCount; }

// The 32768-byte block from the program's heap, kept for the whole run.
class DriverImage {
 public:
  explicit DriverImage(pc::Heap& heap);
  ~DriverImage();
  DriverImage(const DriverImage&) = delete;
  DriverImage& operator=(const DriverImage&) = delete;

  bool allocated() const { return bytes_ != nullptr; }
  // The bytes read (the first length bytes of the block); empty for a too-big file.
  std::span<const uint8_t> contents() const;

  uint32_t length() const { return length_; }
  bool too_big() const { return length_ == kTooBigLength; }
  const BusPositions& positions() const { return positions_; }
  bool active() const { return positions_.on != 0; }

  // Forgets the file: no length, no positions (the bytes are overwritten by the next read).
  void Clear();
  uint8_t bus_on() const;  // 0 when no file is active
  uint8_t bus_off() const;
  // Stores the two bytes; does nothing without an active file.
  void SetBusTimes(uint8_t on, uint8_t off);

  // Reads the file: longer than 32767 bytes records the length 60000 and reads nothing; otherwise
  // all its bytes, and the markers are searched. Answers the failed step, if any (the image is then
  // cleared).
  struct Failure {
    gui::FileOp op = gui::FileOp::kRead;
    uint16_t dos_error = 0;
  };
  std::optional<Failure> Read(pc::Dos& dos, const std::string& name);
  // Writes the bytes read, with the two bytes as they stand now, to a new file beside the old one
  // that then replaces it in one step: a failure leaves the old file whole. Answers the DOS error,
  // or 0.
  uint16_t Write(pc::Dos& dos, const std::string& name) const;

 private:
  pc::Heap& heap_;
  uint8_t* bytes_ = nullptr;
  uint32_t length_ = 0;
  BusPositions positions_;
};

}  // namespace dwellset
