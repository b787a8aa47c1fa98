/*
 * Builds the command block for one transfer on the current unit and passes it on with the shared
 * buffer, taking the target from the low three bits of the unit address.
 */
#include "zamutil/scsi_commands.h"

#include "drive/scsi.h"
#include "zamutil/figures.h"

namespace zamutil {

uint16_t ReadCurrentBlock(Session& s) {
  s.ZeroBuffer();
  const std::vector<uint8_t> cdb = BlockCdb(false, s.current_block, s.unit & 0x07);
  return drive::ScsiCommandIn(s.pc, s.unit, cdb, s.buffer, s.block_size);
}

// Unlike the reads, this must not zero the buffer, which holds the data to write.
uint16_t WriteCurrentBlock(Session& s) {
  const std::vector<uint8_t> cdb = BlockCdb(true, s.current_block, s.unit & 0x07);
  return drive::ScsiCommandOut(s.pc, s.unit, cdb, s.buffer, s.block_size);
}

uint16_t CommandIn(Session& s, std::span<const uint8_t> cdb, uint16_t length) {
  s.ZeroBuffer();
  return drive::ScsiCommandIn(s.pc, s.unit, cdb, s.buffer, length);
}

}  // namespace zamutil
