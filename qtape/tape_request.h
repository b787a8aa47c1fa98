// The request block a tape host hands the module (11 bytes, little-endian fields), the status
// word bits, and the record through which the block reaches the module's interrupt handler.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

namespace qtape {

constexpr size_t kRequestBytes = 11;
// A transfer must stay below 64 KB: the host's buffer is one far pointer.
constexpr uint32_t kTransferLimitBytes = 0x10000;
// Every unit the module records runs with 512-byte blocks (initialisation forces it).
constexpr uint32_t kTapeBlockBytes = 0x200;

// Function codes of the request block.
namespace fn {
constexpr uint8_t kNone = 0;
constexpr uint8_t kReady = 1;
constexpr uint8_t kRewind = 2;
constexpr uint8_t kRead = 3;
constexpr uint8_t kWrite = 4;
constexpr uint8_t kWriteMark = 5;
constexpr uint8_t kErase = 6;
constexpr uint8_t kRetension = 7;
constexpr uint8_t kStatus = 8;
constexpr uint8_t kInit = 9;
constexpr uint8_t kUnload = 10;
constexpr uint8_t kReady2 = 11;
constexpr uint8_t kStatus2 = 12;
constexpr uint8_t kUnitCount = 17;
constexpr uint8_t kSelectUnit = 18;
constexpr uint8_t kLast = 18;
}  // namespace fn

// Bits of the status word.
namespace st {
constexpr uint16_t kDone = 0x8000;
constexpr uint16_t kUnsupported = 0x2000;  // unknown function, no driver, no tape unit
constexpr uint16_t kBlank = 0x1000;
constexpr uint16_t kBeginning = 0x0400;
constexpr uint16_t kNoCartridge = 0x0080;
constexpr uint16_t kWriteProtect = 0x0020;
constexpr uint16_t kFailure = 0x0010;
constexpr uint16_t kEndOfMedium = 0x0002;
constexpr uint16_t kFilemark = 0x0001;
}  // namespace st

// The block as the host lays it out, with typed access to its fields.
struct RequestBlock {
  std::array<uint8_t, kRequestBytes> bytes{};

  uint8_t function() const { return bytes[0]; }
  void set_function(uint8_t f) { bytes[0] = f; }
  uint16_t status() const { return Word(1); }
  void set_status(uint16_t s) { SetWord(1, s); }
  uint16_t buffer_offset() const { return Word(3); }
  uint16_t buffer_segment() const { return Word(5); }
  void set_buffer(uint16_t segment, uint16_t offset) {
    SetWord(3, offset);
    SetWord(5, segment);
  }
  uint32_t byte_count() const {
    return static_cast<uint32_t>(Word(7)) | (static_cast<uint32_t>(Word(9)) << 16);
  }
  void set_byte_count(uint32_t n) {
    SetWord(7, static_cast<uint16_t>(n));
    SetWord(9, static_cast<uint16_t>(n >> 16));
  }
  // Function 18: the unit number shares byte 10 with the top of the byte count.
  uint8_t unit_number() const { return bytes[10]; }
  void set_unit_number(uint8_t n) { bytes[10] = n; }

 private:
  uint16_t Word(size_t at) const { return static_cast<uint16_t>(bytes[at] | (bytes[at + 1] << 8)); }
  void SetWord(size_t at, uint16_t v) {
    bytes[at] = static_cast<uint8_t>(v);
    bytes[at + 1] = static_cast<uint8_t>(v >> 8);
  }
};

// What ES:BX points at when the module's interrupt is issued. On this PC a far pointer cannot
// be followed, so the caller passes the host memory that bytes 3-6 of the block stand for beside
// the block; bytes 3-6 themselves are kept unchanged (the trace line prints them).
struct TapeCall {
  RequestBlock block;
  uint8_t* buffer = nullptr;  // the data buffer of functions 3 and 4
  uint32_t buffer_bytes = 0;  // its size: no transfer goes beyond it
};

// On the module's socket a request packet carries, behind the block, the data of function 4
// when its byte count is below 64 KB, and nothing else.
inline size_t RequestDataBytes(const RequestBlock& block) {
  if (block.function() != fn::kWrite) return 0;
  const uint32_t count = block.byte_count();
  return count < kTransferLimitBytes ? count : 0;
}

}  // namespace qtape
