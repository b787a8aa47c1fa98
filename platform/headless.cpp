#include "platform/headless.h"

#include <stdexcept>

#include "platform/keys.h"
#include "platform/pc.h"
#include "platform/program.h"

namespace pc {

void HeadlessFrontEnd::Key(uint16_t key_word) { script_.push_back(KeyStep{key_word}); }

void HeadlessFrontEnd::Keys(std::initializer_list<uint16_t> key_words) {
  for (const uint16_t k : key_words) Key(k);
}

void HeadlessFrontEnd::Text(const std::string& text) {
  for (const char c : text) {
    const std::optional<uint16_t> key = keys::ForChar(static_cast<uint8_t>(c));
    if (!key) {
      throw std::invalid_argument("no key of a US keyboard types the byte " +
                                  std::to_string(static_cast<uint8_t>(c)));
    }
    Key(*key);
  }
}

void HeadlessFrontEnd::Mouse(int col, int row, uint16_t buttons, int polls) {
  script_.push_back(MouseStep{col, row, buttons, polls < 1 ? 1 : polls});
}

void HeadlessFrontEnd::Click(int col, int row, uint16_t button) {
  Mouse(col, row, button);
  Mouse(col, row, 0);
}

bool HeadlessFrontEnd::Step(Pc& machine) {
  if (mouse_polls_left_ > 0) {
    --mouse_polls_left_;  // the last mouse state stays for its polls
    return false;
  }
  if (script_.empty()) return false;
  if (const auto* key = std::get_if<KeyStep>(&script_.front())) {
    // Keys are typed one at a time: the next one only when the program has taken the last.
    if (!machine.keyboard().Empty()) return false;
    machine.keyboard().Push(key->key);
  } else {
    const auto& m = std::get<MouseStep>(script_.front());
    machine.mouse().Update(m.col * 8, m.row * 8, m.buttons);
    mouse_polls_left_ = m.polls;
  }
  script_.pop_front();
  return true;
}

void HeadlessFrontEnd::Exhausted(const Pc& machine) const {
  throw ScriptExhausted("the key script is used up and the program waits for input; screen:\n" +
                        ScreenText(machine));
}

void HeadlessFrontEnd::PumpInput(Pc& machine) {
  if (Step(machine) || mouse_polls_left_ > 0 || !script_.empty() || !machine.keyboard().Empty()) {
    idle_polls_ = 0;
    return;
  }
  if (++idle_polls_ > idle_poll_limit) Exhausted(machine);
}

void HeadlessFrontEnd::WaitForInput(Pc& machine, uint32_t /*timeout_ms*/) {
  if (Step(machine) || mouse_polls_left_ > 0) return;
  if (!machine.keyboard().Empty()) return;
  // A key step waits only for an empty buffer, which the check above rules out, so an
  // unfinished script always moves on; only a used-up one ends here.
  if (script_.empty()) Exhausted(machine);
}

void HeadlessFrontEnd::Present(Pc& /*machine*/, bool /*force*/) { ++presents_; }

void HeadlessFrontEnd::Bell(uint32_t /*frequency_hz*/, uint32_t /*duration_ms*/) {
  // The speaker already records every tone for tests.
}

}  // namespace pc
