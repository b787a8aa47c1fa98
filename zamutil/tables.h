// The partition table as the block utility uses it: a view of block 0 held in
// the transfer buffer, over the shared table reader and writer. Slots are
// numbered from 1.
#pragma once
#include <array>
#include <cstdint>
#include <span>

namespace zamutil {

constexpr int kMaxEntries = 30;    // the writers never use a slot past 30
constexpr int kMaxSlotsRead = 31;  // a table from outside may hold 31
constexpr uint32_t kBlocksPerGroup = 16;

struct TableEntry {
  std::array<uint8_t, 16> raw{};
  uint8_t kind() const { return raw[0]; }
  uint32_t start() const;  // group
  uint32_t end() const;    // group after the partition
  bool boot() const { return (raw[10] & 0x01) != 0; }
  bool spans_next() const { return (raw[10] & 0x02) != 0; }
  bool inactive() const { return (raw[10] & 0x10) != 0; }
  // Bytes 0-1 are the 16-bit value 00FFh: continued from the previous unit.
  bool continuation() const { return raw[0] == 0xFF && raw[1] == 0x00; }
  uint32_t first_block() const { return start() * kBlocksPerGroup; }
  uint32_t end_block() const { return end() * kBlocksPerGroup; }
};

struct TableSummary {
  uint8_t count = 0;           // entries up to the first slot with kind byte 0
  bool dos_signature = false;  // block 0 ends with 55h AAh
};
TableSummary SummarizeTable(std::span<const uint8_t> block0);

// Slot n (1..31) of block 0.
TableEntry EntryAt(std::span<const uint8_t> block0, int slot);

// Writes entry into slot n (1..30) with the given start and end groups.
void PutEntry(std::span<uint8_t> block0, int slot, const TableEntry &entry, uint32_t start,
              uint32_t end);
// Zeros block 0 and gives it the utility's mark and the table signature.
void NewTable(std::span<uint8_t> block0);

}  // namespace zamutil
