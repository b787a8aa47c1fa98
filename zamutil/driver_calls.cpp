#include "zamutil/driver_calls.h"

#include "drive/driver.h"

namespace zamutil {

namespace {

bool FitsBuffer(size_t buffer_bytes, uint16_t block_size, uint32_t count) {
  return uint64_t{count} * block_size <= buffer_bytes;
}

// The shared calls refuse any count outside 1..128; a count too large for int converts to a
// negative one (modular since C++20) and is refused the same way.
int CallCount(uint32_t count) { return static_cast<int>(count); }

}  // namespace

uint8_t ReadBufferBlocks(pc::Pc& machine, uint8_t unit, std::span<uint8_t> buffer,
                         uint16_t block_size, uint32_t count, uint32_t first) {
  if (!FitsBuffer(buffer.size(), block_size, count)) return drive::kRefusedCode;
  return drive::DriverReadBlocks(machine, unit, buffer.data(), CallCount(count), first).error;
}

uint8_t WriteBufferBlocks(pc::Pc& machine, uint8_t unit, std::span<const uint8_t> buffer,
                          uint16_t block_size, uint32_t count, uint32_t first) {
  if (!FitsBuffer(buffer.size(), block_size, count)) return drive::kRefusedCode;
  return drive::DriverWriteBlocks(machine, unit, buffer.data(), CallCount(count), first).error;
}

}  // namespace zamutil
