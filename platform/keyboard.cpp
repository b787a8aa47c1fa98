#include "platform/keyboard.h"

#include "platform/pc.h"

namespace pc {

namespace {
// How long one wait for input lasts before the loop looks again (one timer tick).
constexpr uint32_t kWaitSliceMs = Pc::kTickMs;
// Answers of the resident-programs query when a list is registered.
constexpr uint16_t kListAnswer = 0x0F0F;
constexpr uint16_t kSecondFormAnswer = 0x1F1F;
// What 0040:00F0 holds after the second form: a far pointer in a real PC. Here the list itself
// is in resident_list; the value only has to be non-zero.
constexpr uint32_t kListPointerToken = 0xC8000000;
}  // namespace

uint16_t KeyboardBios::ReadKey() {
  machine_.Poll();
  while (buffer_.empty()) {
    // Throws ScriptExhausted when no input can come (no front end, used-up script).
    machine_.WaitForInput(kWaitSliceMs);
  }
  const uint16_t key = buffer_.front();
  buffer_.pop_front();
  return key;
}

std::optional<uint16_t> KeyboardBios::PeekKey() {
  machine_.Poll();
  if (buffer_.empty()) return std::nullopt;
  return buffer_.front();
}

void KeyboardBios::Push(uint16_t key) {
  if (buffer_.size() >= kBufferKeys) {
    machine_.speaker().Ring(440, 10);  // a full type-ahead buffer beeps and loses the key
    return;
  }
  buffer_.push_back(key);
}

void KeyboardBios::Int16(Registers& r) {
  if (r.ax == 0xF0F0) {
    if (resident_list != nullptr) {
      r.ax = kListAnswer;
      r.es_di = resident_via_e0e0 ? nullptr : static_cast<void*>(resident_list);
    }
    return;
  }
  if (r.ax == 0xE0E0) {
    if (resident_list != nullptr && resident_via_e0e0) {
      r.ax = kSecondFormAnswer;
      bios_data_f0 = kListPointerToken;
    }
    return;
  }
  switch (r.ah()) {
    case 0x00:
    case 0x10:
      r.ax = ReadKey();
      break;
    case 0x01:
    case 0x11: {
      const std::optional<uint16_t> key = PeekKey();
      r.zero = !key.has_value();  // ZF set: no key waiting
      if (key) r.ax = *key;
      break;
    }
    case 0x02:
    case 0x12:
      r.set_al(0);  // no shift key held
      break;
    default:
      break;
  }
}

}  // namespace pc
