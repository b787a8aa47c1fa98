// The formatter's use of a unit's partition entries: block 0 and the description blocks as the
// unit holds them, on a unit of any block size and capacity, read at start; then each
// partition's scan area, the partition of blocks the input names, the listing's texts, the
// per-partition counts and the defect views driven by keys. The input is a choice byte, block 0
// (512 bytes), 32 bytes of each description block 1..31, a count byte and that many 4-byte
// block numbers; the rest are key words.
// An accepted area must lie inside the unit and be its entry's groups; a block's partition must
// hold it; the counts must add up to the blocks counted.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "drive/partition.h"
#include "drive/units.h"
#include "prep/defect_views.h"
#include "prep/parameter_sets.h"
#include "prep/remap_ops.h"
#include "prep/scan.h"
#include "prep/scan_listing.h"
#include "tests/fuzz/prep_machine.h"

namespace {

void Check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "partition_use: %s\n", what);
  std::abort();
}

// Only 512-byte units carry a table; the others show that none is read.
constexpr uint16_t kBlockSizes[] = {512, 1024, 2048, 256, 512, 512, 0, 520};
constexpr uint32_t kImageBlocks = 32;  // the table and its descriptions; the rest is not read

// Whether entry n of the table, in blocks of the unit's size, holds the block.
bool Holds(const drive::DriveEntry& d, int n, uint64_t block) {
  const uint32_t size = d.unit->block_size;
  if (n < 1 || n > d.partition_count() || size == 0 || size > 8192) return false;
  const drive::PartitionEntry& e = d.table.entries[static_cast<size_t>(n - 1)];
  const uint64_t per_group = 8192 / size;
  return block >= uint64_t{e.start} * per_group && block < uint64_t{e.end} * per_group;
}

size_t Lines(const std::string& text, const std::string& start) {
  size_t n = 0;
  for (size_t at = 0; (at = text.find("\r\n" + start, at)) != std::string::npos; at += 2) ++n;
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Bytes in(data, size);
  const uint8_t choice = in.Byte();
  const uint16_t block_size = kBlockSizes[choice & 7];
  // Up to the 24 bits of function 05h.
  const uint32_t last_block = (uint32_t{1} << (4 + (choice >> 3) % 21)) - 1;
  const std::string_view block0 = in.Take(512);
  std::vector<std::string_view> descriptions;
  for (int n = 1; n <= drive::kMaxReadSlots; ++n) descriptions.push_back(in.Take(32));
  std::vector<uint32_t> probes;
  for (int n = in.Byte(); n > 0 && in.left() >= 4; --n) {
    const uint32_t low = in.Word();
    probes.push_back(low | (uint32_t{in.Word()} << 16));
  }

  const uint16_t image_block = block_size >= 512 ? block_size : 512;
  const size_t stride = block_size != 0 ? block_size : 512;  // where the driver finds block n
  fuzz::PrepMachine m(
      [&](zamtest::DriverUnit& unit) {
        unit.last_block = last_block;
        std::copy(block0.begin(), block0.end(), unit.image.begin());
        for (size_t n = 0; n < descriptions.size() && (n + 2) * stride <= unit.image.size(); ++n) {
          std::copy(descriptions[n].begin(), descriptions[n].end(),
                    unit.image.begin() + static_cast<ptrdiff_t>((n + 1) * stride));
        }
        unit.block_size = block_size;
      },
      kImageBlocks, image_block);
  if (!m.started()) return 0;
  prep::Session& s = m.session();
  if (!m.Run([&] { prep::LoadDriveSettings(s); })) return 0;
  const drive::DriveEntry& d = s.drive();
  const int count = d.partition_count();
  Check(count >= 0 && count <= drive::kMaxReadSlots, "more partitions than the table's slots");

  prep::ScanJob whole;
  prep::WholeUnit(s, whole);
  Check(prep::ListingHeader(d, whole).find("Par Name") == std::string::npos,
        "a whole unit's header names a partition");
  for (int n = 1; n <= count; ++n) {
    prep::ScanJob job;
    if (!prep::PartitionArea(s, n, job)) continue;
    Check(job.partition == n, "the area names another partition");
    Check(0 <= job.first_block && job.first_block <= job.last_block &&
              job.last_block <= s.sets.fc_new.blocks,
          "an accepted area outside the unit");
    Check(Holds(d, n, static_cast<uint64_t>(job.first_block)) &&
              Holds(d, n, static_cast<uint64_t>(job.last_block)),
          "an area that is not its entry's groups");
    const int first_owner = drive::PartitionOfBlock(d, static_cast<uint64_t>(job.first_block));
    Check(first_owner >= n && Holds(d, first_owner, static_cast<uint64_t>(job.first_block)),
          "the area's first block in no partition");
    const std::string text = prep::ListingHeader(d, job);
    Check(text.find("\r\nPar Name: " + prep::PartitionDescriptionText(d, n) + "\r\n") !=
              std::string::npos,
          "the header lacks the partition's 32-byte description");
  }

  s.partition_errors.Renew(count);
  int counted = 0;
  for (const uint32_t block : probes) {
    const int n = drive::PartitionOfBlock(d, block);
    Check(n >= 0 && n <= count, "a partition number outside the table");
    Check(n == 0 || Holds(d, n, block), "a block's partition does not hold it");
    const std::string name = drive::PartitionName(d, block);
    Check(n == 0 ? name == "UnPartitioned" : name.size() == 13 && name.starts_with("Partition "),
          "a partition name out of its columns");
    Check(prep::ListingBlockLine(d, whole, block).starts_with(name + ", Block# "),
          "a block's line without its partition");
    s.partition_errors.Count(n);
    ++counted;
    int32_t remap_count = s.remap.count();
    prep::AddRemapEntry(s.remap, remap_count, block, s.mo_kind);
  }
  int sum = 0;
  for (int n = 0; n <= count; ++n) sum += s.partition_errors.at(n);
  Check(sum == counted, "the counts do not add up to the blocks counted");
  const std::string statistics = prep::ListingStatistics(d, whole, s.partition_errors);
  Check(Lines(statistics, "Partition ") == static_cast<size_t>(count) &&
            Lines(statistics, "UnPartitioned ") == 1,
        "the statistics lack a partition's line");

  s.scan_finished = true;
  fuzz::ScriptKeys(m.keys(), in, 48);
  m.Run([&] { prep::ViewDefects(s); });
  return 0;
}
