// The mode pages of the emulated direct-access drives, with the lengths of the drives the
// programs were written for (01h: 06h, 02h: 0Ah, 03h: 16h, 04h: 12h, 05h: 16h, 06h: 02h,
// 20h: 0Ah, 2Ah: 13h), their default values and changeable masks.
#pragma once
#include <cstdint>
#include <optional>

#include "zambios/mode_parameters.h"
#include "zambios/unit_config.h"

namespace zambios {

// Fills a unit's pages for its type, magneto-optical kind and geometry; refuse_page
// drops pages; `fixed` clears bytes of the changeable masks.
void AddDrivePages(const UnitConfig& config, uint32_t block_length, uint64_t blocks,
                   ModeParameters* mode);

// The bytes of a page the unit has (its code and length bytes included), or nullopt.
std::optional<size_t> DrivePageSize(const UnitConfig& config, uint8_t code);

}  // namespace zambios
