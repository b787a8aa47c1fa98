// The on-disk partition table of a unit: block 0 holds up to 31 16-byte entry slots, a maker
// mark at 496 and the signature 5Ch AEh at 510-511; block n holds the 32-character description
// of the partition in slot n. Positions count 16-block groups (8192 bytes on 512-byte blocks).
// All numbers in the table are least significant byte first.
//
// Every function works on a plain byte buffer with its size: a buffer too small for what is
// asked is never read or written past its end.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace drive {

constexpr size_t kTableBlockBytes = 512;  // the table format is defined on 512-byte blocks
constexpr size_t kEntryBytes = 16;
constexpr int kMaxReadSlots = 31;     // offsets 0-495; from 496 on the block is no entry
constexpr int kMaxWrittenSlots = 30;  // writers keep slot 31 zero
constexpr uint32_t kBlocksPerGroup = 16;
constexpr uint32_t kFirstFreeGroup = 4;  // behind block 0 and the 30 description blocks
constexpr size_t kMakerMarkOffset = 496;
constexpr size_t kSignatureOffset = 510;
constexpr char kMakerMark[] = "TKL-ZAM01";  // 9 characters, written without terminator
constexpr uint8_t kSignatureByte0 = 0x5C;
constexpr uint8_t kSignatureByte1 = 0xAE;
constexpr uint8_t kDosSignatureByte0 = 0x55;  // a DOS partition sector instead of a table
constexpr uint8_t kDosSignatureByte1 = 0xAA;
constexpr size_t kDescriptionBytes = 32;

constexpr uint8_t kKindEmpty = 0x00;
constexpr uint8_t kKindMarked = 0x03;        // an ordinary partition the display marks with "+"
constexpr uint8_t kKindContinuation = 0xFF;  // continues from the previous unit of a pair

constexpr uint8_t kFlagBoot = 0x01;
constexpr uint8_t kFlagSpansToNext = 0x02;
constexpr uint8_t kFlagInactive = 0x10;

// One 16-byte slot. Bytes without a defined meaning are kept so that a copy carries them.
struct PartitionEntry {
  uint8_t kind = kKindEmpty;      // byte 0
  uint8_t byte1 = 0;              // byte 1, no meaning; 0 in continuation entries
  uint32_t start = 0;             // bytes 2-5: first group
  uint32_t end = 0;               // bytes 6-9: first group after the partition
  uint8_t flags = 0;              // byte 10
  std::array<uint8_t, 5> tail{};  // bytes 11-15, no meaning defined

  bool boot() const { return (flags & kFlagBoot) != 0; }
  bool spans_to_next() const { return (flags & kFlagSpansToNext) != 0; }
  bool active() const { return (flags & kFlagInactive) == 0; }
  // The copy recognises a continuation by the 16-bit value 00FFh in bytes 0 and 1.
  bool is_continuation() const { return kind == kKindContinuation && byte1 == 0; }
  // start < end: the entry covers at least one group.
  bool has_valid_range() const { return start < end; }
  uint64_t first_block() const { return uint64_t{start} * kBlocksPerGroup; }
  // The block after the partition; last block = end_block() - 1.
  uint64_t end_block() const { return uint64_t{end} * kBlocksPerGroup; }
  // (end - start) x 16, or 0 for an entry whose end is not above its start.
  uint64_t size_blocks() const {
    return has_valid_range() ? (uint64_t{end} - start) * kBlocksPerGroup : 0;
  }
  bool operator==(const PartitionEntry&) const = default;
};

// Decodes / encodes one slot; `slot` points at 16 bytes.
PartitionEntry DecodeEntry(const uint8_t* slot);
void EncodeEntry(const PartitionEntry& entry, uint8_t* slot);

// Where the table walk stops. The two programs differ on a slot whose kind byte is 0 but
// whose byte 1 is not: the block utility ends the table there, the formatter reads it.
enum class TableEnd {
  kKindByteZero,        // the block utility: the first slot with kind 0 ends the table
  kBytes0And1BothZero,  // the formatter: the first slot with bytes 0 and 1 both 0 ends it
};

enum class TableSignature {
  kNone,                // neither signature: no partitions
  kZam,                 // 5Ch AEh: a partition table
  kDosPartitionSector,  // 55h AAh: no partitions, but a copy asks before overwriting
};

struct PartitionTable {
  TableSignature signature = TableSignature::kNone;
  std::vector<PartitionEntry> entries;  // partition n is entries[n - 1]

  int count() const { return static_cast<int>(entries.size()); }
  // A table with the signature but no entries counts as no table.
  bool has_partitions() const { return !entries.empty(); }
};

// Reads the signature of block 0; a block shorter than 512 bytes has none.
TableSignature ReadSignature(const uint8_t* block0, size_t size);

// Reads the table of block 0. Without the 5Ch AEh signature the entry list is empty. At most
// 31 slots are examined, and only whole slots inside `size`.
PartitionTable ReadPartitionTable(const uint8_t* block0, size_t size, TableEnd end_rule);

// The formatter treats a unit whose block size is not 512 as unpartitioned, whatever its
// block 0 holds. (The block utility does not test the block size.)
constexpr bool BlockSizeCarriesTable(uint32_t block_size) { return block_size == kTableBlockBytes; }

// The formatter's reader: both of its rules, the block-size rule and its end rule.
PartitionTable ReadFormatterPartitionTable(const uint8_t* block0, size_t size, uint32_t block_size);

// The 1-based partition that holds `block` on a unit of `block_size` bytes per block, or 0 when
// none does. The factor is 8192 / block size blocks per group; when several entries match, the
// last one counts. A block size of 0 or above 8192 matches nothing.
int PartitionOfBlockIn(const PartitionTable& table, uint64_t block, uint32_t block_size);

// The first 32 bytes of a description block, zero bytes included.
struct PartitionDescription {
  std::array<uint8_t, kDescriptionBytes> bytes{};

  // The line up to its first zero byte, at most 32 characters (the block utility's view).
  std::string Line() const;
  // Characters 16 to 23 (1-based) as the partition's 8-character name (the formatter's view).
  std::string Name() const;
};

// Reads the description from a description block; bytes past `size` stay zero.
PartitionDescription ReadDescription(const uint8_t* block, size_t size);

// The block number that holds the description of the partition in `slot` (1-based).
constexpr uint64_t DescriptionBlockOfSlot(int slot) { return static_cast<uint64_t>(slot); }

enum class TableWrite {
  kOk,
  kBufferTooSmall,  // block 0 buffer shorter than 512 bytes
  kSlotOutOfRange,  // slot outside 1..30 (no slot past 30 is ever written)
  kTableFull,       // the destination holds 30 entries or more
  kSpannedSource,   // the source spans onto the next unit or continues from the previous
  kBehindSpanned,   // the destination's last entry spans onto the next unit
  kInvalidRange,    // an entry whose start is not below its end
  kBeyondUnit,      // the result would end past the unit's last block
  kOverlaps,        // the new partition would cover block 0, a description block or a partition
};

// Copy into an existing partition: slot `slot` of the table in `block0` takes the source's 16
// bytes except start and end, which stay the destination's. A spanned source is refused.
TableWrite ReplaceEntry(uint8_t* block0, size_t size, int slot, const PartitionEntry& source);

// Where a partition added behind the last one goes, without writing anything: the source's
// entry with start = the end of the last entry (group 4 on a unit without entries) and end =
// start + the source's size in groups. Refused when the table is full, either side is spanned,
// the source or the last entry has no valid range, the result ends past `unit_blocks`, or it
// would cover groups 0-3 (block 0 and the description blocks) or any entry of the table: a
// table from outside need not be in ascending order, and the copy writes the partition's data
// before the table. On success `placed` receives the new entry (slot table.count() + 1).
TableWrite PlaceAppendedEntry(const PartitionTable& table, const PartitionEntry& source,
                              uint64_t unit_blocks, PartitionEntry* placed);

// Add behind the last partition. `table` is the destination's table as read from `block0`
// (its count decides the new slot); the entry goes where PlaceAppendedEntry puts it. Without
// entries block 0 is rebuilt from zeros with the maker mark and the signature. The slot behind
// the new entry is cleared when it is one of the 31 a reader examines, so that no stale slot
// joins the table. On success `placed` receives the new entry.
TableWrite AppendEntry(uint8_t* block0, size_t size, const PartitionTable& table,
                       const PartitionEntry& source, uint64_t unit_blocks, PartitionEntry* placed);

}  // namespace drive
