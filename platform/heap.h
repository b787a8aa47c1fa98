// The program heap: records and transfer buffers that programs take "from the heap" come from
// here. It has a budget of free bytes (from the machine configuration) and answers the free
// bytes and the largest free block, so that every "out of memory" path can be reached.
// Blocks are placed first-fit in a virtual address range of the budget's size (so the largest
// free block reflects fragmentation); the memory behind them is real.
#pragma once
#include <cstddef>
#include <cstdint>
#include <map>

namespace pc {

class Heap {
 public:
  explicit Heap(size_t budget_bytes);
  ~Heap();
  Heap(const Heap&) = delete;
  Heap& operator=(const Heap&) = delete;

  // A zero-filled block of size bytes; nullptr when no free block is large enough.
  // Sizes are rounded up to 8 bytes, as the original heap granularity.
  void* Alloc(size_t size);
  // Gives a block back; p must come from Alloc (nullptr is ignored).
  void Free(void* p);
  size_t MemAvail() const;  // free bytes in all
  size_t MaxAvail() const;  // the largest free block
  size_t budget() const { return budget_; }
  size_t used() const { return budget_ - MemAvail(); }

 private:
  struct Block {
    size_t offset = 0;
    size_t size = 0;
  };
  size_t budget_;
  std::map<size_t, size_t> free_;     // offset -> size
  std::map<void*, Block> allocated_;  // real pointer -> virtual placement
};

}  // namespace pc
