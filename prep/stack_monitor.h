// The stack display of /DBUG: a handler chained onto the timer interrupt (INT 08h) records the
// program's stack position at every tick; a timed task shows the stack in use and the heap's
// free bytes and largest free block on the status line.
#pragma once
#include <cstdint>

#include "platform/interrupts.h"
#include "platform/pc.h"
#include "prep/session.h"

namespace prep {

class StackMonitor {
 public:
  // Chains the handler onto INT 08h; the position at construction is the start of the stack.
  explicit StackMonitor(pc::Pc& machine);
  // Puts the previous vector back: the monitor lives in the program's outermost frame, so this
  // runs on every way out (normal end, the restart, a fatal error).
  ~StackMonitor();
  StackMonitor(const StackMonitor&) = delete;
  StackMonitor& operator=(const StackMonitor&) = delete;

  // Bytes between the start position and the one recorded at the last tick.
  uint32_t stack_use() const;
  uint32_t ticks() const { return ticks_; }

 private:
  void Tick(pc::Registers& r);

  pc::Pc& machine_;
  pc::InterruptHandler previous_;
  uintptr_t start_ = 0;
  uintptr_t last_ = 0;
  uint32_t ticks_ = 0;
};

// "Stack=" use right-aligned in 5, " │ Mem=" free heap bytes " - Max=" largest free block.
std::string StackShowText(uint32_t stack_use, size_t free_bytes, size_t largest_block);
// Adds the timed task that shows StackShowText on the status line every 5 hundredths of a second.
void AddStackShow(Session& s, const StackMonitor& monitor);

}  // namespace prep
