// Typed calls of the host-adapter driver (INT 11h, SI = 6A6Ah, function in AH). Each call
// fills a DriverRequest, issues it and reports the driver error code: 0 when the carry came
// back clear, else AL.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/pc.h"
#include "zambios/driver_request.h"

namespace drive {

// One byte: channel in bits 7-6, target ID in bits 5-3, LUN in bits 2-0.
using UnitAddress = uint8_t;

constexpr UnitAddress MakeUnitAddress(uint8_t channel, uint8_t target, uint8_t lun) {
  return static_cast<UnitAddress>((channel & 3) << 6 | (target & 7) << 3 | (lun & 7));
}
constexpr uint8_t ChannelOf(UnitAddress unit) { return unit >> 6; }
constexpr uint8_t TargetOf(UnitAddress unit) { return (unit >> 3) & 7; }
constexpr uint8_t LunOf(UnitAddress unit) { return unit & 7; }
// Target ID and LUN, the AL of a pass-through.
constexpr uint8_t TargetAndLunOf(UnitAddress unit) { return unit & 0x3F; }

// The block calls move 1 to 128 blocks whose numbers fit in 24 bits.
constexpr int kMaxBlocksPerCall = 128;
constexpr uint32_t kBlockNumberLimit = 1u << 24;

// The code the layer reports for a request it refuses to send (the driver's "Invalid Command").
constexpr uint8_t kRefusedCode = zambios::err::kInvalidCommand;

// A carry with AL = 0 would read as success; it is reported as a general failure instead.
[[nodiscard]] uint8_t ErrorCodeOf(const zambios::DriverRequest& r);

struct DriverPresence {
  bool present = false;      // DI came back 6A6Ah
  uint8_t adapters = 0;      // CL
  uint8_t ah = 0;            // 34h from the driver
  bool al_was_zero = false;  // AL on return
};
[[nodiscard]] DriverPresence DriverPresent(pc::Pc& machine);

struct BlockCallResult {
  uint8_t error = 0;  // driver error code, or kRefusedCode for a request not sent
  uint8_t count = 0;  // CL on return (the tape module derives the count done from it)
  bool sent = false;  // false when the layer refused the request
};

// Reads / writes `count` blocks from `first_block`. The buffer must hold count blocks of the
// unit's block size. A count outside 1..128 or a range reaching block 2^24 is refused and
// nothing is sent: the 24-bit block field would otherwise wrap to a different block.
[[nodiscard]] BlockCallResult DriverReadBlocks(pc::Pc& machine, UnitAddress unit, void* buffer,
                                               int count, uint32_t first_block);
[[nodiscard]] BlockCallResult DriverWriteBlocks(pc::Pc& machine, UnitAddress unit,
                                                const void* buffer, int count,
                                                uint32_t first_block);

// Whether count blocks from first_block may be sent in one block call.
constexpr bool BlockRangeAllowed(int count, uint32_t first_block) {
  return count >= 1 && count <= kMaxBlocksPerCall &&
         uint64_t{first_block} + static_cast<uint64_t>(count) <= kBlockNumberLimit;
}

struct UnitInfoResult {
  uint8_t error = 0;
  uint32_t last_block = 0;  // CH x 65536 + DX
  uint16_t block_size = 0;  // AX, 0 = no device
  uint8_t device_type = 0;  // BL (zambios::devtype)
};
// selector 0, 1 or 2 in BL.
[[nodiscard]] UnitInfoResult DriverUnitInfo(pc::Pc& machine, UnitAddress unit, uint8_t selector);

// Codes 0, 6, 12: medium handling; 9: ready check.
[[nodiscard]] uint8_t DriverControl(pc::Pc& machine, UnitAddress unit, uint8_t code);
[[nodiscard]] uint8_t DriverFormat(pc::Pc& machine, UnitAddress unit, uint8_t parameter);
[[nodiscard]] uint8_t DriverLockMedium(pc::Pc& machine, UnitAddress unit, bool lock);
// Selects the channel (0..3) that the following pass-throughs reach.
void DriverSelectAdapter(pc::Pc& machine, uint8_t channel);

}  // namespace drive
