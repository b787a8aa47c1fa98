// The SCSI commands the block utility sends to the current unit through the shared pass-through
// (which selects the unit's channel around the call). Each answers 0 on success or the
// pass-through's result word.
#pragma once
#include <cstdint>
#include <span>

#include "zamutil/session.h"

namespace zamutil {

// Reads the current block of the current unit into the buffer, which is zeroed first.
[[nodiscard]] uint16_t ReadCurrentBlock(Session& s);
// Writes the first block-size bytes of the buffer as the current block.
[[nodiscard]] uint16_t WriteCurrentBlock(Session& s);
// A 6-byte command that brings length bytes into the start of the buffer (zeroed first).
[[nodiscard]] uint16_t CommandIn(Session& s, std::span<const uint8_t> cdb, uint16_t length);

}  // namespace zamutil
