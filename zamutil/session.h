// The block utility's program state for one run: the driver's adapter count, the current unit with
// its block size, last block and partition count, the 64 KB transfer buffer, the colours, and the
// shared routines that work on the current unit (CheckUnit, CountPartitions).
#pragma once
#include <cstdint>
#include <optional>
#include <span>

#include "platform/pc.h"
#include "zamutil/console.h"

namespace zamutil {

constexpr size_t kBufferBytes = 65536;
constexpr uint16_t kTableBlockSize = 512;  // partition tables and block files use 512-byte blocks

struct Session {
  explicit Session(pc::Pc& machine) : pc(machine), con(machine) {}

  pc::Pc& pc;
  Console con;
  uint8_t adapter_count = 0;
  uint8_t channel = 0;
  uint8_t unit = 0;  // UnitAddress: channel bits 7-6, target bits 5-3, LUN 0
  uint16_t block_size = 0;
  uint32_t last_block = 0;
  uint8_t partition_count = 0;
  uint32_t current_block = 0;  // the viewer's block, set by block files too
  Colours colours;
  std::span<uint8_t> buffer;    // the transfer buffer (DOS memory block), kBufferBytes
  uint16_t buffer_segment = 0;  // 0 until the buffer is allocated

  void ZeroBuffer();
  // Unit numbers are shown as the decimal value of the address byte.
  static uint8_t UnitAddress(uint8_t channel, uint8_t target) {
    return static_cast<uint8_t>(channel * 64 + target * 8);
  }
};

struct CheckedUnit {
  uint16_t block_size = 0;
  uint32_t last_block = 0;
};
// Disks, write-once and CD-ROM drives, and removable units (device types 00h, 04h, 05h, 80h).
bool IsDirectAccess(uint8_t device_type);
constexpr const char* kOnlyDirectAccess = "SORRY ONLY DIRECT ACCESS DEVICES ARE SUPPORTED.";

// Asks the driver for the unit; reports a failure in the message area and answers nullopt.
std::optional<CheckedUnit> CheckUnit(Session& s, uint8_t unit);

struct PartitionCount {
  uint8_t count = 0;
  bool dos_signature = false;  // block 0 ends with 55h AAh
  uint8_t read_error = 0;      // of block 0; the count is 0 then
};
// Reads block 0 of the unit into the buffer and counts entries. A read error is not shown; callers
// that write to the unit must not take its count of 0 for an empty table.
PartitionCount CountPartitions(Session& s, uint8_t unit);

}  // namespace zamutil
