/*
 * Checks whether a unit can be used and counts its partitions. CheckUnit asks the driver for the
 * geometry and changes neither the current unit nor the buffer, so a caller can drop a failed
 * choice. CountPartitions needs the buffer allocated and leaves block 0 in it, which the partition
 * display relies on.
 */
#include "zamutil/session.h"

#include <algorithm>

#include "drive/driver.h"
#include "drive/partition.h"
#include "zamutil/driver_calls.h"

namespace zamutil {

void Session::ZeroBuffer() { std::fill(buffer.begin(), buffer.end(), uint8_t{0}); }

bool IsDirectAccess(uint8_t device_type) {
  return device_type == 0x00 || device_type == 0x04 || device_type == 0x05 || device_type == 0x80;
}

std::optional<CheckedUnit> CheckUnit(Session& s, uint8_t unit) {
  s.con.SetCursor(23, 25);
  const drive::UnitInfoResult info = drive::DriverUnitInfo(s.pc, unit, 0);
  if (info.error != 0) {
    s.con.ShowDriverError(info.error);
    s.con.Pause();
    s.con.Clear(Region::kMessages);
    return std::nullopt;
  }
  // A call without an error can still report no device, which shows as block size 0.
  if (info.block_size == 0) {
    s.con.PrintText("NO ACTIVE DEVICE'S AT THAT UNIT NUMBER.");
    s.con.Pause();
    s.con.Clear(Region::kMessages);
    return std::nullopt;
  }
  if (!IsDirectAccess(info.device_type)) {
    s.con.PrintText(kOnlyDirectAccess);
    s.con.Pause();
    s.con.Pause();
    s.con.Clear(Region::kMessages);
    return std::nullopt;
  }
  return CheckedUnit{info.block_size, info.last_block};
}

PartitionCount CountPartitions(Session& s, uint8_t unit) {
  // The buffer may still hold another unit's block 0: a block 0 that cannot be read counts as no
  // table, never as that one.
  std::fill_n(s.buffer.begin(), kTableBlockSize, uint8_t{0});
  const uint8_t error = ReadBufferBlocks(s.pc, unit, s.buffer, kTableBlockSize, 1, 0);
  const drive::PartitionTable table =
      drive::ReadPartitionTable(s.buffer.data(), kTableBlockSize, drive::TableEnd::kKindByteZero);
  // An unreadable block 0 gives count 0, just like an empty table; a caller about to write must
  // look at the error to tell them apart.
  return PartitionCount{static_cast<uint8_t>(table.count()),
                        table.signature == drive::TableSignature::kDosPartitionSector, error};
}

}  // namespace zamutil
