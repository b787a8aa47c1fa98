// Pure figures, texts and layouts of the block utility: free space, block file headers, the block
// commands, the rows of the block dump and the driver error texts.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace zamutil {

// Megabytes free behind a table whose last entry ends at end_group, on a unit whose last block is
// last_block: ((last_block / 16 + 1 - end_group) * 16 - 1) * block_size / 2^20, computed without
// wrapping; 0 when the last entry ends at or beyond the unit's end.
uint64_t FreeMegabytes(uint32_t last_block, uint32_t end_group, uint16_t block_size);

// The 6-byte header of a block file: mark 6Ah 6Ah, first block as bits 16-23, 0-7, 8-15, then the
// block count.
constexpr size_t kBlockFileHeaderBytes = 6;
constexpr int kMaxFileBlocks = 127;
struct BlockFileHeader {
  uint32_t first_block = 0;  // 24 bits
  uint8_t count = 0;
};
std::array<uint8_t, kBlockFileHeaderBytes> EncodeHeader(const BlockFileHeader& header);
// Pre: bytes holds the first 6 bytes of a file. nullopt when the mark is missing.
std::optional<BlockFileHeader> DecodeHeader(std::span<const uint8_t, kBlockFileHeaderBytes> bytes);

// One dump row: four blanks, the offset in four hex digits, ": ", sixteen bytes in hex each
// followed by a blank, a blank, and the bytes as characters ("." outside 20h-7Eh). Pre: row holds
// 16 bytes.
std::string DumpRow(uint32_t offset, std::span<const uint8_t> row);

// Block numbers from here up do not fit the 21 bits of READ(6)/WRITE(6): their byte 1 would carry
// them into the LUN field, so the 10-byte commands are used.
constexpr uint32_t kSixByteLimit = 1u << 21;

// The CDB that reads (or writes) one block: the 6-byte form below kSixByteLimit, else the 10-byte
// form.
std::vector<uint8_t> BlockCdb(bool write, uint32_t block, uint8_t lun);

// The driver error text of a code, with its two leading blanks and its closing CR LF.
std::string DriverErrorText(uint8_t code);

}  // namespace zamutil
