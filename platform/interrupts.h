// The interrupt vector table for the software interrupts the suite uses:
// 11h (the host-adapter driver), 60h+d (the tape module), 08h (timer tick), 16h hooks.
// A vector is a callable; Get/Set behave like DOS functions 35h/25h, so a program can
// keep the previous vector and chain to it or put it back.
#pragma once
#include <array>
#include <functional>

#include "platform/registers.h"

namespace pc {

using InterruptHandler = std::function<void(Registers&)>;

class InterruptTable {
 public:
  InterruptHandler Get(uint8_t vector) const { return table_[vector]; }
  void Set(uint8_t vector, InterruptHandler handler) { table_[vector] = std::move(handler); }
  // Calls the vector; an empty vector returns with the registers unchanged (as an interrupt that
  // only returns).
  void Call(uint8_t vector, Registers& regs) const {
    if (table_[vector]) table_[vector](regs);
  }

 private:
  std::array<InterruptHandler, 256> table_{};
};

}  // namespace pc
