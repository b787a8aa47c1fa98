#include "prep/stack_monitor.h"

#include <string>

#include "prep/prompts.h"

namespace prep {
namespace {

constexpr uint8_t kTimerInterrupt = 0x08;
constexpr int32_t kShowInterval = 5;  // hundredths of a second
constexpr uint8_t kShowPriority = 3;

// The address of a local of the calling frame: the stack position where it runs.
[[gnu::noinline]] uintptr_t StackPosition() {
  volatile uint8_t here = 0;
  return reinterpret_cast<uintptr_t>(&here);
}

}  // namespace

StackMonitor::StackMonitor(pc::Pc& machine)
    : machine_(machine), previous_(machine.interrupts().Get(kTimerInterrupt)) {
  start_ = StackPosition();
  last_ = start_;
  machine_.interrupts().Set(kTimerInterrupt, [this](pc::Registers& r) { Tick(r); });
}

StackMonitor::~StackMonitor() { machine_.interrupts().Set(kTimerInterrupt, previous_); }

void StackMonitor::Tick(pc::Registers& r) {
  // Single-threaded: the tick interrupts the program on its own stack, so it is always recorded.
  last_ = StackPosition();
  ++ticks_;
  if (previous_) previous_(r);
}

uint32_t StackMonitor::stack_use() const {
  return last_ < start_ ? static_cast<uint32_t>(start_ - last_) : 0;
}

std::string StackShowText(uint32_t stack_use, size_t free_bytes, size_t largest_block) {
  return "Stack=" + PadText(std::to_string(stack_use), 5, Pad::kLeft) +
         " \xB3 Mem=" + std::to_string(free_bytes) + " - Max=" + std::to_string(largest_block);
}

// The figures take the status line, over whatever the program wrote there: under /DBUG the
// developer watches the stack and the heap, and the status texts come back with the next screen
// that writes them.
void AddStackShow(Session& s, const StackMonitor& monitor) {
  gui::Gui& g = s.g;
  int id = 0, status = 0;
  gui::AddTask(
      g,
      [&g, &monitor] {
        gui::StatusLine(
            g, StackShowText(monitor.stack_use(), g.pc.heap().MemAvail(), g.pc.heap().MaxAvail()),
            gui::kWhite, gui::kRed);
      },
      kShowInterval, kShowPriority, "StackShow", id, status);
}

}  // namespace prep
