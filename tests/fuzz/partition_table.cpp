// Partition tables: block 0 (and a description block) as a unit holds them, read by both programs'
// rules, searched block by block, and written into by the copy's two ways. The input is a byte of
// choices, block 0 (up to 512 bytes), and the description block after it.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "drive/partition.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

void Check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "partition_table: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Bytes in(data, size);
  const uint8_t choice = in.Byte();
  const std::string_view block0_bytes = in.Take(drive::kTableBlockBytes);
  const std::string_view description_bytes = in.Rest();
  // Copies of exactly the sizes given, so a read past them is seen by the sanitizer.
  std::vector<uint8_t> block0(block0_bytes.begin(), block0_bytes.end());
  const std::vector<uint8_t> description(description_bytes.begin(), description_bytes.end());

  drive::ReadSignature(block0.data(), block0.size());
  const drive::PartitionTable util =
      drive::ReadPartitionTable(block0.data(), block0.size(), drive::TableEnd::kKindByteZero);
  const drive::PartitionTable prep =
      drive::ReadPartitionTable(block0.data(), block0.size(), drive::TableEnd::kBytes0And1BothZero);
  const uint32_t block_sizes[] = {0, 256, 512, 1024, 2048, 8192, 8193};
  const uint32_t block_size = block_sizes[choice % 7];
  drive::ReadFormatterPartitionTable(block0.data(), block0.size(), block_size);
  for (const drive::PartitionTable* t : {&util, &prep}) {
    Check(t->count() <= drive::kMaxReadSlots, "more entries than slots");
    for (const drive::PartitionEntry& e : t->entries) {
      for (uint64_t block : {e.first_block(), e.end_block(), e.end_block() - 1}) {
        const int n = drive::PartitionOfBlockIn(*t, block, block_size);
        Check(n >= 0 && n <= t->count(), "a block in no partition of the table");
      }
    }
  }
  const drive::PartitionDescription d =
      drive::ReadDescription(description.data(), description.size());
  Check(d.Line().size() <= drive::kDescriptionBytes, "description line too long");
  d.Name();

  // The copy: the formatter's first entry as source, into slot 0..31 (only 1..30 may be written)
  // or behind the last entry.
  drive::PartitionEntry source;
  if (!prep.entries.empty()) source = prep.entries[0];
  const int slot = (choice >> 3) % 32;
  std::vector<uint8_t> replaced = block0;
  if (drive::ReplaceEntry(replaced.data(), replaced.size(), slot, source) ==
      drive::TableWrite::kOk) {
    // Only the slot changes, and it keeps its own start and end.
    for (int other = 1; other <= drive::kMaxReadSlots; ++other) {
      const size_t at = (other - 1) * drive::kEntryBytes;
      const bool same = std::equal(block0.begin() + at, block0.begin() + at + drive::kEntryBytes,
                                   replaced.begin() + at);
      if (other != slot) Check(same, "a replace changed another slot");
    }
    const drive::PartitionEntry old =
        drive::DecodeEntry(block0.data() + (slot - 1) * drive::kEntryBytes);
    const drive::PartitionEntry now =
        drive::DecodeEntry(replaced.data() + (slot - 1) * drive::kEntryBytes);
    Check(now.start == old.start && now.end == old.end, "a replace moved the partition");
    Check(std::equal(block0.begin() + drive::kMakerMarkOffset, block0.end(),
                     replaced.begin() + drive::kMakerMarkOffset),
          "a replace changed the block's tail");
  }
  drive::PartitionEntry placed, offered;
  const uint64_t unit_blocks = uint64_t{1} << ((choice >> 3) + 8);
  const drive::TableWrite offer = drive::PlaceAppendedEntry(util, source, unit_blocks, &offered);
  const drive::TableWrite appended =
      drive::AppendEntry(block0.data(), block0.size(), util, source, unit_blocks, &placed);
  if (block0.size() == drive::kTableBlockBytes) {
    Check(offer == appended, "the append and its placement disagree");
  }
  if (appended == drive::TableWrite::kOk) {
    Check(placed == offered, "the append put the entry elsewhere than its placement");
    Check(placed.start >= drive::kFirstFreeGroup, "an appended entry covers the table's blocks");
    // An entry whose end is not above its start covers no group.
    for (const drive::PartitionEntry& e : util.entries) {
      Check(!e.has_valid_range() || placed.end <= e.start || placed.start >= e.end,
            "an appended entry overlaps another");
    }
  }
  if (appended == drive::TableWrite::kOk && source.kind != drive::kKindEmpty) {
    const drive::PartitionTable after =
        drive::ReadPartitionTable(block0.data(), block0.size(), drive::TableEnd::kKindByteZero);
    Check(after.count() == util.count() + 1, "the appended entry is not the table's last");
    for (int n = 0; n < util.count(); ++n) {
      Check(after.entries[n] == util.entries[n], "an append changed an earlier entry");
    }
    Check(after.entries.back().end_block() <= unit_blocks, "the appended entry ends past the unit");
  }
  return 0;
}
