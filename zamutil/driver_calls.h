// The block calls of the block utility: the shared typed driver calls, with the transfer checked
// against the buffer before the driver is called. The other driver calls are used as they are
// (drive/driver.h).
#pragma once
#include <cstdint>
#include <span>

#include "platform/pc.h"

namespace zamutil {

// count blocks of block_size bytes from first, into or out of the buffer, at the full unit
// address (channel bits included). Answers 0 on success, the driver error code of AL, or the
// driver's "invalid command" for a request never sent: a transfer larger than the buffer, a count
// outside 1..128 or a range reaching block 2^24.
[[nodiscard]] uint8_t ReadBufferBlocks(pc::Pc& machine, uint8_t unit, std::span<uint8_t> buffer,
                                       uint16_t block_size, uint32_t count, uint32_t first);
[[nodiscard]] uint8_t WriteBufferBlocks(pc::Pc& machine, uint8_t unit,
                                        std::span<const uint8_t> buffer, uint16_t block_size,
                                        uint32_t count, uint32_t first);

}  // namespace zamutil
