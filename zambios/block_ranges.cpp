/*
 * Keeps a sorted vector of inclusive ranges that neither overlap nor touch, and finds the lowest
 * held block in a span. Add folds the ranges it meets into one, and Remove cuts a single block
 * out. The binary searches depend on that order, so both restore it before returning.
 */
#include "zambios/block_ranges.h"

#include <algorithm>

namespace zambios {

void BlockRanges::Add(uint64_t first, uint64_t last) {
  if (last < first) return;
  // The first range that ends at or after first - 1 may touch or overlap the new one.
  auto it = std::lower_bound(ranges_.begin(), ranges_.end(), first,
                             [](const Range& r, uint64_t v) { return r.last + 1 < v; });
  Range merged{first, last};
  auto end = it;
  // With 1-3 and 7-9 held, adding 4-6 absorbs both and leaves 1-9.
  while (end != ranges_.end() && end->first <= last + 1) {
    merged.first = std::min(merged.first, end->first);
    merged.last = std::max(merged.last, end->last);
    ++end;
  }
  it = ranges_.erase(it, end);
  ranges_.insert(it, merged);
}

void BlockRanges::Remove(uint64_t block) {
  auto it = std::lower_bound(ranges_.begin(), ranges_.end(), block,
                             [](const Range& r, uint64_t v) { return r.last < v; });
  if (it == ranges_.end() || it->first > block) return;
  const Range old = *it;
  it = ranges_.erase(it);
  // The upper piece goes in first; insert returns its position, so the lower piece lands before
  // it.
  if (block < old.last) it = ranges_.insert(it, Range{block + 1, old.last});
  if (old.first < block) ranges_.insert(it, Range{old.first, block - 1});
}

std::optional<uint64_t> BlockRanges::FirstInRanges(uint64_t first, uint64_t count) const {
  if (count == 0) return std::nullopt;
  auto it = std::lower_bound(ranges_.begin(), ranges_.end(), first,
                             [](const Range& r, uint64_t v) { return r.last < v; });
  if (it == ranges_.end()) return std::nullopt;
  const uint64_t hit = std::max(first, it->first);
  // hit is never below first, so subtracting cannot wrap as first + count could.
  if (hit - first >= count) return std::nullopt;
  return hit;
}

}  // namespace zambios
