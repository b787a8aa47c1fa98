// What a scan does with the reassignment list: enter a bad block, send the list with REASSIGN
// BLOCKS, read the last block entered, and keep the part of a first run's list that a second
// run does not scan again. The count of blocks entered and not yet reassigned (RemapCount) is
// the caller's: it goes on growing past the 2046 entries the list can store.
#pragma once
#include <cstdint>

#include "drive/driver.h"
#include "drive/mo_kind.h"
#include "drive/scsi.h"
#include "platform/pc.h"
#include "prep/remap_list.h"

namespace prep {

// The block as the list stores it: kinds R, S and H take block numbers of 24 bits, so their
// most significant byte is stored as 0.
uint32_t StoredBlock(uint32_t block, drive::MoKind kind);

// Counts the block (remap_count + 1) and stores it as entry remap_count while that is at most
// 2046, setting the length field to match. Answers whether it was stored.
bool AddRemapEntry(RemapList& list, int32_t& remap_count, uint32_t block, drive::MoKind kind);

// REASSIGN BLOCKS with the list (header and stored entries) to the unit. On success the
// entries sent are taken off remap_count; the list itself stays as it is. Sense waiting is
// fetched. Answers the command result.
drive::CommandResult ReassignListed(pc::Pc& machine, drive::UnitAddress unit, RemapList& list,
                                    int32_t& remap_count);

// The last stored entry, or 0 for an empty list.
uint32_t LastListedBlock(const RemapList& list);

// Whether one of the entries first..last (1-based, clamped to the stored ones) is `stored`.
bool HoldsEntry(const RemapList& list, int first, int last, uint32_t stored);

// Keeps, in their order, the entries whose block lies below `block` and drops the others.
// Answers how many stay.
int KeepEntriesBelow(RemapList& list, int64_t block);

}  // namespace prep
