/*
 * Fills, sends, searches and trims the reassignment list. Its length field says how many entries
 * count, while the caller's remap_count runs beside it and can climb past it once the list is
 * full. Searches compare stored values, so a block must first go through StoredBlock.
 */
#include "prep/remap_ops.h"

#include <algorithm>
#include <array>

#include "scsi/commands.h"

namespace prep {

uint32_t StoredBlock(uint32_t block, drive::MoKind kind) {
  const bool narrow =
      kind == drive::MoKind::kR || kind == drive::MoKind::kS || kind == drive::MoKind::kH;
  return narrow ? block & 0x00FFFFFFu : block;
}

bool AddRemapEntry(RemapList& list, int32_t& remap_count, uint32_t block, drive::MoKind kind) {
  // Blocks refused by a full list are counted too: the 2047th makes this 2047 while the list stays
  // at 2046.
  ++remap_count;
  if (remap_count > kRemapEntries) return false;
  list.set_entry(remap_count, StoredBlock(block, kind));
  list.set_length_field(static_cast<uint16_t>(4 * remap_count));
  return true;
}

drive::CommandResult ReassignListed(pc::Pc& machine, drive::UnitAddress unit, RemapList& list,
                                    int32_t& remap_count) {
  // The command gets a copy of the whole area, so the driver never sees the live list.
  std::array<uint8_t, kRemapAreaBytes> copy;
  std::copy(list.area().begin(), list.area().end(), copy.begin());
  const scsi::Cdb6 cdb = scsi::ReassignBlocks(drive::LunOf(unit));
  const drive::CommandResult result =
      drive::ScsiCommandOut(machine, unit, cdb, copy, list.list_bytes());
  if (result == 0) {
    // Refused blocks stay counted: 2050 less the 2046 sent leaves 4. The list keeps its entries.
    remap_count -= list.count();
  } else {
    // A failure counts as such whatever the sense says.
    drive::TakeSense(machine, unit, result);
  }
  return result;
}

uint32_t LastListedBlock(const RemapList& list) { return list.last_listed(); }

bool HoldsEntry(const RemapList& list, int first, int last, uint32_t stored) {
  last = std::min(last, list.count());
  for (int k = std::max(first, 1); k <= last; ++k) {
    if (list.entry(k) == stored) return true;
  }
  return false;
}

int KeepEntriesBelow(RemapList& list, int64_t block) {
  const int count = list.count();
  int kept = 0;
  for (int k = 1; k <= count; ++k) {
    const uint32_t entry = list.entry(k);
    // Since kept never passes k, no unread entry is overwritten: 5, 90, 7 with block 50 become 5,
    // 7.
    if (entry < block) list.set_entry(++kept, entry);
  }
  list.set_length_field(static_cast<uint16_t>(4 * kept));
  return kept;
}

}  // namespace prep
