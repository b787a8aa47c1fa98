#include "platform/heap.h"

#include <cstdlib>
#include <cstring>
#include <iterator>

namespace pc {

namespace {
constexpr size_t kGranule = 8;
}

Heap::Heap(size_t budget_bytes) : budget_(budget_bytes / kGranule * kGranule) {
  if (budget_ > 0) free_[0] = budget_;
}

Heap::~Heap() {
  for (auto& [p, block] : allocated_) std::free(p);
}

namespace {

// A zero-filled block of the host. Blocks of a page or more (transfer buffers) start on a page:
// the kernel copies file data into such a buffer markedly faster.
void* Zeroed(size_t bytes) {
  constexpr size_t kPage = 4096;
  if (bytes < kPage) return std::calloc(1, bytes);
  const size_t whole = (bytes + kPage - 1) / kPage * kPage;
  void* p = std::aligned_alloc(kPage, whole);
  if (p != nullptr) std::memset(p, 0, whole);
  return p;
}

}  // namespace

void* Heap::Alloc(size_t size) {
  if (size > budget_) return nullptr;
  // A request of 0 bytes still takes one granule, so every block has an address of its own.
  const size_t need = size == 0 ? kGranule : (size + kGranule - 1) / kGranule * kGranule;
  for (auto it = free_.begin(); it != free_.end(); ++it) {
    if (it->second < need) continue;
    void* p = Zeroed(need);
    if (p == nullptr) return nullptr;
    const size_t offset = it->first;
    const size_t rest = it->second - need;
    free_.erase(it);
    if (rest > 0) free_[offset + need] = rest;
    allocated_[p] = Block{offset, need};
    return p;
  }
  return nullptr;
}

void Heap::Free(void* p) {
  if (p == nullptr) return;
  const auto found = allocated_.find(p);
  if (found == allocated_.end()) return;  // not ours: leave the accounting alone
  size_t offset = found->second.offset;
  size_t size = found->second.size;
  allocated_.erase(found);
  std::free(p);
  // Join the free neighbours on both sides.
  auto next = free_.lower_bound(offset);
  if (next != free_.end() && next->first == offset + size) {
    size += next->second;
    next = free_.erase(next);
  }
  if (next != free_.begin()) {
    auto prev = std::prev(next);
    if (prev->first + prev->second == offset) {
      prev->second += size;
      return;
    }
  }
  free_[offset] = size;
}

size_t Heap::MemAvail() const {
  size_t total = 0;
  for (const auto& [offset, size] : free_) total += size;
  return total;
}

size_t Heap::MaxAvail() const {
  size_t largest = 0;
  for (const auto& [offset, size] : free_) largest = size > largest ? size : largest;
  return largest;
}

}  // namespace pc
