#include "platform/video_memory.h"

namespace pc {

namespace {
// Linear address of segment:offset, as the processor forms it (wrapping at 1 MB is not needed:
// no text segment lies near the top).
uint32_t Linear(uint16_t seg, uint16_t offset) {
  return (static_cast<uint32_t>(seg) << 4) + offset;
}
}  // namespace

VideoMemory::VideoMemory(VideoAdapter adapter) : adapter_(adapter), mem_(kSegmentBytes, 0) {
  // A freshly set text mode: blanks in light grey on black.
  for (size_t i = 0; i < mem_.size(); i += 2) {
    mem_[i] = 0x20;
    mem_[i + 1] = 0x07;
  }
}

uint8_t VideoMemory::Peek(uint16_t seg, uint16_t offset) const {
  const uint32_t base = Linear(segment(), 0);
  const uint32_t address = Linear(seg, offset);
  if (address < base || address - base >= mem_.size()) return 0xFF;  // no memory decodes here
  return mem_[address - base];
}

void VideoMemory::Poke(uint16_t seg, uint16_t offset, uint8_t value) {
  const uint32_t base = Linear(segment(), 0);
  const uint32_t address = Linear(seg, offset);
  if (address < base || address - base >= mem_.size()) return;  // the write goes nowhere
  mem_[address - base] = value;
  Touch();
}

}  // namespace pc
