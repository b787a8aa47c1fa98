// The bad blocks a scan counted per partition of the current drive.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace prep {

// One 16-bit counter per partition number (0 = blocks outside every partition), existing only
// while a drive is selected; counts stop at 65535.
class PartitionErrorCounts {
 public:
  bool exist() const { return exist_; }
  // Zeroed counters for partitions 0..partitions; does nothing when they exist already.
  void Allocate(int partitions) {
    if (exist_) return;
    counts_.assign(static_cast<size_t>(partitions) + 1, 0);
    exist_ = true;
  }
  // Discards the counters and makes them anew, all zero (every scan counts from zero).
  void Renew(int partitions) {
    Free();
    Allocate(partitions);
  }
  void Free() {
    counts_.clear();
    exist_ = false;
  }
  int size() const { return static_cast<int>(counts_.size()); }
  // 0 for a partition number the counters do not hold.
  uint16_t at(int partition) const {
    return partition >= 0 && partition < size() ? counts_[static_cast<size_t>(partition)] : 0;
  }
  void Count(int partition) {
    if (partition < 0 || partition >= size()) return;
    uint16_t& c = counts_[static_cast<size_t>(partition)];
    if (c < 0xFFFF) ++c;
  }
  bool any() const {
    for (uint16_t c : counts_) {
      if (c > 0) return true;
    }
    return false;
  }

 private:
  bool exist_ = false;
  std::vector<uint16_t> counts_;
};

}  // namespace prep
