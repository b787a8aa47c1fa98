/*
 * Decodes and edits partition entries in the caller's copy of block 0, with no disk access of its
 * own. NewTable writes the signature that SummarizeTable requires, so entries placed by PutEntry
 * in a blank block are not counted without it.
 */
#include "zamutil/tables.h"

#include <algorithm>
#include <cstring>

namespace zamutil {

namespace {

uint32_t Le32(const uint8_t *p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

void PutLe32(uint8_t *p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace

uint32_t TableEntry::start() const { return Le32(&raw[2]); }
uint32_t TableEntry::end() const { return Le32(&raw[6]); }

TableSummary SummarizeTable(std::span<const uint8_t> block0) {
  TableSummary summary;
  summary.dos_signature = block0[510] == 0x55 && block0[511] == 0xAA;
  // Without this signature the count stays 0, whatever the slots hold.
  if (block0[510] != 0x5C || block0[511] != 0xAE) return summary;
  while (summary.count < kMaxSlotsRead && block0[summary.count * 16u] != 0) ++summary.count;
  return summary;
}

TableEntry EntryAt(std::span<const uint8_t> block0, int slot) {
  TableEntry e;
  // A bad slot yields an all-zero entry, whose kind 0 also marks the table's end.
  if (slot < 1 || slot > kMaxSlotsRead) return e;
  std::copy_n(block0.begin() + (slot - 1) * 16, 16, e.raw.begin());
  return e;
}

void PutEntry(std::span<uint8_t> block0, int slot, const TableEntry &entry, uint32_t start,
              uint32_t end) {
  if (slot < 1 || slot > kMaxEntries) return;
  uint8_t *p = block0.data() + (slot - 1) * 16;
  std::copy(entry.raw.begin(), entry.raw.end(), p);
  // Written after the copy, so these replace the groups in entry.raw; slot 2 puts start at byte
  // 18.
  PutLe32(p + 2, start);
  PutLe32(p + 6, end);
}

void NewTable(std::span<uint8_t> block0) {
  std::fill(block0.begin(), block0.begin() + 512, uint8_t{0});
  std::memcpy(block0.data() + 496, "TKL-ZAM01", 9);
  block0[510] = 0x5C;
  block0[511] = 0xAE;
}

}  // namespace zamutil
