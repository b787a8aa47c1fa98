/*
 * Converts the 16-byte slots of block 0 to PartitionEntry values and back, finds the partition
 * that holds a block, and changes a table by replacing or appending an entry. Reading goes from
 * the signature to the slots and stops at the first end slot. Appending needs the table that was
 * read from the same block 0 buffer, because its entry count picks the slot to write. Each change
 * runs its checks before the first write, so a refusal leaves the buffer as it was. Only memory is
 * touched here; reading and writing the unit is up to the caller.
 */
#include "drive/partition.h"

#include <algorithm>
#include <cstring>

namespace drive {
namespace {

// Put together byte by byte, so neither the host's byte order nor alignment matters: the fields
// begin at slot offsets 2 and 6, which are not multiples of 4.
uint32_t Get32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

void Put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// Slots count from 1: slot 1 is at offset 0, slot 30 at 464 and slot 31 at 480.
uint8_t* SlotAt(uint8_t* block0, int slot) { return block0 + (slot - 1) * kEntryBytes; }

// The slot count that fits both the 31-slot limit and the buffer.
int SlotsInside(size_t size) {
  // A 512-byte block would divide into 32 slots; the limit of 31 keeps the maker mark and
  // signature from being read as an entry.
  return static_cast<int>(std::min<size_t>(kMaxReadSlots, size / kEntryBytes));
}

}  // namespace

PartitionEntry DecodeEntry(const uint8_t* slot) {
  PartitionEntry e;
  e.kind = slot[0];
  e.byte1 = slot[1];
  e.start = Get32(slot + 2);
  e.end = Get32(slot + 6);
  e.flags = slot[10];
  std::memcpy(e.tail.data(), slot + 11, e.tail.size());
  return e;
}

void EncodeEntry(const PartitionEntry& entry, uint8_t* slot) {
  slot[0] = entry.kind;
  slot[1] = entry.byte1;
  Put32(slot + 2, entry.start);
  Put32(slot + 6, entry.end);
  slot[10] = entry.flags;
  std::memcpy(slot + 11, entry.tail.data(), entry.tail.size());
}

TableSignature ReadSignature(const uint8_t* block0, size_t size) {
  if (block0 == nullptr || size < kTableBlockBytes) return TableSignature::kNone;
  const uint8_t b0 = block0[kSignatureOffset];
  const uint8_t b1 = block0[kSignatureOffset + 1];
  if (b0 == kSignatureByte0 && b1 == kSignatureByte1) return TableSignature::kZam;
  if (b0 == kDosSignatureByte0 && b1 == kDosSignatureByte1) {
    return TableSignature::kDosPartitionSector;
  }
  return TableSignature::kNone;
}

PartitionTable ReadPartitionTable(const uint8_t* block0, size_t size, TableEnd end_rule) {
  PartitionTable table;
  // A null or short buffer also ends here, because ReadSignature reports kNone for it.
  table.signature = ReadSignature(block0, size);
  if (table.signature != TableSignature::kZam) return table;
  const int slots = SlotsInside(size);
  for (int i = 0; i < slots; ++i) {
    const uint8_t* slot = block0 + i * kEntryBytes;
    const bool ends =
        end_rule == TableEnd::kKindByteZero ? slot[0] == 0 : slot[0] == 0 && slot[1] == 0;
    if (ends) break;
    table.entries.push_back(DecodeEntry(slot));
  }
  return table;
}

PartitionTable ReadFormatterPartitionTable(const uint8_t* block0, size_t size,
                                           uint32_t block_size) {
  if (!BlockSizeCarriesTable(block_size)) return PartitionTable{};
  return ReadPartitionTable(block0, size, TableEnd::kBytes0And1BothZero);
}

int PartitionOfBlockIn(const PartitionTable& table, uint64_t block, uint32_t block_size) {
  constexpr uint32_t kGroupBytes = kBlocksPerGroup * kTableBlockBytes;
  // A zero size would divide by zero below, and one above 8192 would give a factor of 0.
  if (block_size == 0 || block_size > kGroupBytes) return 0;
  // With 2048-byte blocks the factor is 4, so an entry with groups 4 to 10 holds blocks 16 to 39.
  // The products are 64-bit and cannot overflow.
  const uint64_t factor = kGroupBytes / block_size;
  int found = 0;
  for (int i = 0; i < table.count(); ++i) {
    const PartitionEntry& e = table.entries[i];
    // No break here: a later match has to replace an earlier one.
    if (e.start * factor <= block && block < e.end * factor) found = i + 1;
  }
  return found;
}

std::string PartitionDescription::Line() const {
  const auto zero = std::find(bytes.begin(), bytes.end(), uint8_t{0});
  return std::string(bytes.begin(), zero);
}

std::string PartitionDescription::Name() const {
  // The result is always 8 characters long; zero bytes in the description stay in the string.
  return std::string(bytes.begin() + 15, bytes.begin() + 23);
}

PartitionDescription ReadDescription(const uint8_t* block, size_t size) {
  PartitionDescription d;
  if (block != nullptr) std::memcpy(d.bytes.data(), block, std::min(size, d.bytes.size()));
  return d;
}

TableWrite ReplaceEntry(uint8_t* block0, size_t size, int slot, const PartitionEntry& source) {
  if (block0 == nullptr || size < kTableBlockBytes) return TableWrite::kBufferTooSmall;
  if (slot < 1 || slot > kMaxWrittenSlots) return TableWrite::kSlotOutOfRange;
  if (source.spans_to_next() || source.is_continuation()) return TableWrite::kSpannedSource;
  uint8_t* at = SlotAt(block0, slot);
  const PartitionEntry destination = DecodeEntry(at);
  PartitionEntry merged = source;
  // The data area on the destination keeps its place and size, so only the other fields may come
  // from the source.
  merged.start = destination.start;
  merged.end = destination.end;
  EncodeEntry(merged, at);
  return TableWrite::kOk;
}

TableWrite PlaceAppendedEntry(const PartitionTable& table, const PartitionEntry& source,
                              uint64_t unit_blocks, PartitionEntry* placed) {
  // A table from outside may hold 31 entries; slot 32 would overwrite the signature area.
  if (table.count() >= kMaxWrittenSlots) return TableWrite::kTableFull;
  if (source.spans_to_next() || source.is_continuation()) return TableWrite::kSpannedSource;
  // Besides refusing empty entries, this keeps the subtraction for the new end from wrapping.
  if (!source.has_valid_range()) return TableWrite::kInvalidRange;

  uint32_t start = kFirstFreeGroup;
  if (table.has_partitions()) {
    const PartitionEntry& last = table.entries.back();
    if (last.spans_to_next()) return TableWrite::kBehindSpanned;
    // The end of a reversed or empty entry says nothing about where the used area ends.
    if (!last.has_valid_range()) return TableWrite::kInvalidRange;
    start = last.end;
  }
  // If the last entry ends at group 100 and the source covers groups 4 to 54, the new entry covers
  // 100 to 150 and the unit needs at least 2400 blocks. The sum is 64-bit so that the next test
  // can see an end too large for the 32-bit field.
  const uint64_t end = uint64_t{start} + (uint64_t{source.end} - source.start);
  if (end > UINT32_MAX) return TableWrite::kBeyondUnit;
  if (end * kBlocksPerGroup > unit_blocks) return TableWrite::kBeyondUnit;
  if (start < kFirstFreeGroup) return TableWrite::kOverlaps;
  for (const PartitionEntry& e : table.entries) {
    // Ends are exclusive, so ranges that merely touch do not overlap. Entries without a valid
    // range cover nothing and are passed over.
    if (e.has_valid_range() && start < e.end && e.start < end) return TableWrite::kOverlaps;
  }

  PartitionEntry entry = source;
  entry.start = start;
  entry.end = static_cast<uint32_t>(end);
  if (placed != nullptr) *placed = entry;
  return TableWrite::kOk;
}

TableWrite AppendEntry(uint8_t* block0, size_t size, const PartitionTable& table,
                       const PartitionEntry& source, uint64_t unit_blocks, PartitionEntry* placed) {
  if (block0 == nullptr || size < kTableBlockBytes) return TableWrite::kBufferTooSmall;
  PartitionEntry entry;
  // Must come before the memset below, which wipes the whole block. The local entry is used
  // because the caller may pass null for placed.
  const TableWrite placement = PlaceAppendedEntry(table, source, unit_blocks, &entry);
  if (placement != TableWrite::kOk) return placement;

  const int slot = table.count() + 1;
  if (!table.has_partitions()) {
    std::memset(block0, 0, kTableBlockBytes);
    std::memcpy(block0 + kMakerMarkOffset, kMakerMark, sizeof(kMakerMark) - 1);
    block0[kSignatureOffset] = kSignatureByte0;
    block0[kSignatureOffset + 1] = kSignatureByte1;
  }
  EncodeEntry(entry, SlotAt(block0, slot));
  // The new slot is at most 30, so this clears slot 31 at the latest, offsets 480 to 495, and
  // stays clear of the maker mark.
  if (slot + 1 <= kMaxReadSlots) std::memset(SlotAt(block0, slot + 1), 0, kEntryBytes);
  if (placed != nullptr) *placed = entry;
  return TableWrite::kOk;
}

}  // namespace drive
