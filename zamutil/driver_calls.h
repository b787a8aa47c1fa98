// The driver calls of the block utility, issued with the registers of INT 11h. Each answers 0 on
// success or the driver error code of AL. The block calls take the full unit address (channel bits
// included) and check the transfer against the buffer before calling.
#pragma once
#include <cstdint>
#include <span>

#include "platform/pc.h"

namespace zamutil {

// Answered by the block calls for a request that is refused before the driver is called (count
// outside 1..128, range past 24 bits, or a transfer larger than the buffer): the driver's own
// "invalid command".
constexpr uint8_t kRefused = 0x03;

struct DriverInfo {
  bool present = false;
  uint8_t adapter_count = 0;
};
DriverInfo DriverPresent(pc::Pc& machine);

struct UnitInfo {
  uint8_t error = 0;  // 0 = the call succeeded
  uint16_t block_size = 0;
  uint8_t device_type = 0;
  uint32_t last_block = 0;  // 24 bits
};
UnitInfo DriverUnitInfo(pc::Pc& machine, uint8_t unit, uint8_t selector);

// count blocks of block_size bytes from first; the buffer must hold them all.
uint8_t DriverReadBlocks(pc::Pc& machine, uint8_t unit, std::span<uint8_t> buffer,
                         uint16_t block_size, uint32_t count, uint32_t first);
uint8_t DriverWriteBlocks(pc::Pc& machine, uint8_t unit, std::span<uint8_t> buffer,
                          uint16_t block_size, uint32_t count, uint32_t first);

uint8_t DriverControl(pc::Pc& machine, uint8_t unit, uint8_t code);
void DriverSelectAdapter(pc::Pc& machine, uint8_t channel);

}  // namespace zamutil
