// The SCSI commands the block utility sends to the current unit through the
// shared pass-through (which selects the unit's channel around the call). Each
// answers 0 on success or the pass-through's result word.
#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "zamutil/session.h"

namespace zamutil {

// Block numbers from here up do not fit the 21 bits of READ(6)/WRITE(6): their
// byte 1 would carry them into the LUN field, so the 10-byte commands are used.
constexpr uint32_t kSixByteLimit = 1u << 21;

// The CDB that reads (or writes) one block: the 6-byte form below
// kSixByteLimit, else the 10-byte form.
std::vector<uint8_t> BlockCdb(bool write, uint32_t block, uint8_t lun);

// Reads the current block of the current unit into the buffer, which is zeroed
// first.
uint16_t ReadCurrentBlock(Session &s);
// Writes the first block-size bytes of the buffer as the current block.
uint16_t WriteCurrentBlock(Session &s);
// A 6-byte command that brings length bytes into the start of the buffer
// (zeroed first).
uint16_t CommandIn(Session &s, std::span<const uint8_t> cdb, uint16_t length);

}  // namespace zamutil
