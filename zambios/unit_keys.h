// The keys of an emulated unit's [unit C.T] section, read through one table: each row names a
// key, the device types it is for, and the parser that puts its value into the UnitConfig. A
// new key is one row there.
#pragma once
#include "zambios/config_reader.h"
#include "zambios/unit_config.h"

namespace zambios {

// The largest block count of a unit: READ CAPACITY answers a 32-bit last block.
inline constexpr uint64_t kMaxBlocks = 0xFFFFFFFFull;

// What reading the keys found beyond the values themselves.
struct UnitKeysRead {
  bool block_descriptor_given = false;
};

// Reads every key of the section but `type` into u. Pre: u.type is set and u holds its type's
// defaults. An unknown key, a key for another device type or a bad value stops the reading
// with the entry's line.
UnitKeysRead ReadUnitKeys(const SectionReader& r, UnitConfig& u);

}  // namespace zambios
