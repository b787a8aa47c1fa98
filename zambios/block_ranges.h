// A set of block numbers kept as sorted, disjoint ranges, so that asking whether a transfer
// touches a bad block costs one binary search, however many bad blocks a unit has.
#pragma once
#include <cstdint>
#include <optional>
#include <vector>

namespace zambios {

class BlockRanges {
 public:
  struct Range {
    uint64_t first = 0;
    uint64_t last = 0;  // inclusive
  };

  void Add(uint64_t first, uint64_t last);  // merges with neighbours
  void Remove(uint64_t block);              // splits the range that holds it
  bool Contains(uint64_t block) const { return FirstIn(block, 1).has_value(); }
  // The lowest block of the set in [first, first + count), if any.
  std::optional<uint64_t> FirstIn(uint64_t first, uint64_t count) const {
    if (ranges_.empty()) return std::nullopt;  // most units have no bad blocks
    return FirstInRanges(first, count);
  }
  bool empty() const { return ranges_.empty(); }
  const std::vector<Range>& ranges() const { return ranges_; }
  uint64_t Highest() const { return ranges_.empty() ? 0 : ranges_.back().last; }

 private:
  std::optional<uint64_t> FirstInRanges(uint64_t first, uint64_t count) const;

  std::vector<Range> ranges_;
};

}  // namespace zambios
