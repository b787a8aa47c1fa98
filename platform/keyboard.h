// The keyboard BIOS (INT 16h): a buffer of key words filled by the front end, read with
// AH=0 (wait) and AH=1 (peek). Waiting polls the machine, so the screen is shown, timer ticks
// run and, headless, a used-up key script ends the test instead of hanging.
// Also answers the query for resident pop-up programs (AX=F0F0h / E0E0h) like a PC with no
// such programs, unless a test registers a resident list.
#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>

#include "platform/registers.h"

namespace pc {

class Pc;

// One entry of the resident programs' list, with the fields the window library reads.
struct ResidentEntry {
  std::string name;               // +0: the program's name
  std::function<void()> entry;    // +6: its entry procedure
  ResidentEntry* next = nullptr;  // +0Ah: nil ends the list
  uint16_t status = 0;            // +16h: BBh = not offered; 00EEh written on activation
  uint16_t word18 = 0;            // +18h: 0 written on activation
};

class KeyboardBios {
 public:
  static constexpr size_t kBufferKeys = 64;

  explicit KeyboardBios(Pc& machine) : machine_(machine) {}

  uint16_t ReadKey();                 // AH=00h: waits for a key and removes it
  std::optional<uint16_t> PeekKey();  // AH=01h: the next key, left in the buffer (polls once)
  // Register form: AH=0, 1 and the resident queries.
  void Int16(Registers& r);

  // Front ends: a key arrives. A full buffer drops the key and beeps, as a BIOS does.
  void Push(uint16_t key);
  bool Empty() const { return buffer_.empty(); }
  void Clear() { buffer_.clear(); }

  // The 32-bit BIOS data value at 0040:00F0.
  uint32_t bios_data_f0 = 0;
  // Resident list answered to AX=F0F0h (ES:DI). Null: no resident programs.
  ResidentEntry* resident_list = nullptr;
  // When set, the list is announced by the second protocol form (E0E0h + 0040:00F0).
  bool resident_via_e0e0 = false;

 private:
  Pc& machine_;
  std::deque<uint16_t> buffer_;
};

}  // namespace pc
