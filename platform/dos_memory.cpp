// Memory blocks over the conventional memory (functions 48h, 49h, 4Ah). Each block has a
// one-paragraph arena header before it, as in DOS, so the figures a program sees (largest
// block, what a resize can reach) are those of a real machine.
#include <algorithm>
#include <iterator>
#include <optional>

#include "platform/dos.h"

namespace pc {

using namespace dos_error;

namespace {
constexpr uint32_t kHeader = 1;  // paragraphs of the arena header before a block
}

DosResult<uint16_t> Dos::Allocate(uint16_t paragraphs) {
  // First fit between the blocks, from the PSP's header up to the top of memory.
  uint32_t gap_start = psp_segment_ - kHeader;
  uint32_t largest = 0;
  auto consider = [&](uint32_t gap_end) -> std::optional<uint16_t> {
    if (gap_end > gap_start + kHeader) {
      const uint32_t usable = gap_end - gap_start - kHeader;
      if (usable >= paragraphs) return static_cast<uint16_t>(gap_start + kHeader);
      largest = std::max(largest, usable);
    }
    return std::nullopt;
  };
  for (const auto& [segment, size] : block_sizes_) {
    if (auto found = consider(segment - kHeader)) {
      block_sizes_[*found] = paragraphs;
      return {kNone, *found};
    }
    gap_start = segment + size;
  }
  if (auto found = consider(conventional_paragraphs_)) {
    block_sizes_[*found] = paragraphs;
    return {kNone, *found};
  }
  return {kInsufficientMemory, static_cast<uint16_t>(largest)};
}

uint16_t Dos::FreeBlock(uint16_t segment) {
  if (block_sizes_.erase(segment) == 0) return kInvalidBlock;
  blocks_.erase(segment);
  return kNone;
}

DosResult<uint16_t> Dos::Resize(uint16_t segment, uint16_t paragraphs) {
  const auto it = block_sizes_.find(segment);
  if (it == block_sizes_.end()) return {kInvalidBlock, 0};
  const auto next = std::next(it);
  const uint32_t limit =
      next == block_sizes_.end() ? conventional_paragraphs_ : next->first - kHeader;
  const uint32_t reachable = limit - segment;
  if (paragraphs > reachable) return {kInsufficientMemory, static_cast<uint16_t>(reachable)};
  it->second = paragraphs;
  if (auto mem = blocks_.find(segment); mem != blocks_.end()) {
    mem->second.resize(static_cast<size_t>(paragraphs) * 16);
  }
  return {kNone, paragraphs};
}

uint8_t* Dos::BlockMemory(uint16_t segment) {
  const auto it = block_sizes_.find(segment);
  if (it == block_sizes_.end()) return nullptr;
  // The host memory is made on first use: most programs never touch their own block.
  std::vector<uint8_t>& mem = blocks_[segment];
  mem.resize(static_cast<size_t>(it->second) * 16);
  return mem.empty() ? nullptr : mem.data();
}

}  // namespace pc
