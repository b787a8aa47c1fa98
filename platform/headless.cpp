#include "platform/headless.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "platform/cp437.h"
#include "platform/keys.h"
#include "platform/video_memory.h"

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

bool HeadlessFrontEnd::Step(bool keyboard_empty, std::vector<InputEvent>& events) {
  if (mouse_polls_left_ > 0) {
    --mouse_polls_left_;  // the last mouse state stays for its polls
    return false;
  }
  if (script_.empty()) return false;
  if (const auto* key = std::get_if<KeyStep>(&script_.front())) {
    // Keys are typed one at a time: the next one only when the program has taken the last.
    if (!keyboard_empty) return false;
    events.push_back(InputEvent::Key(key->key));
  } else {
    const auto& m = std::get<MouseStep>(script_.front());
    events.push_back(InputEvent::Mouse(m.col, m.row, m.buttons));
    mouse_polls_left_ = m.polls;
  }
  script_.pop_front();
  return true;
}

InputStatus HeadlessFrontEnd::Read(const InputRequest& request, std::vector<InputEvent>& events) {
  const bool stepped = Step(request.keyboard_empty, events);
  if (!request.wait) {
    if (stepped || mouse_polls_left_ > 0 || !script_.empty() || !request.keyboard_empty) {
      idle_polls_ = 0;
      return InputStatus::kReady;
    }
    return ++idle_polls_ > idle_poll_limit ? InputStatus::kExhausted : InputStatus::kReady;
  }
  if (stepped || mouse_polls_left_ > 0 || !request.keyboard_empty) return InputStatus::kReady;
  // A key step waits only for an empty buffer, which the check above rules out, so an
  // unfinished script always moves on; only a used-up one ends here.
  return script_.empty() ? InputStatus::kExhausted : InputStatus::kReady;
}

void HeadlessFrontEnd::SetScreen(int rows, bool /*monochrome*/) {
  rows_ = rows;
  cells_.assign(static_cast<size_t>(rows) * VideoMemory::kCols * 2, 0);
}

void HeadlessFrontEnd::WriteCells(int row, int col, const uint8_t* cells, int count) {
  if (row < 0 || row >= rows_ || col < 0 || count < 0 || col + count > VideoMemory::kCols) {
    throw std::logic_error("cells written outside the screen");
  }
  std::memcpy(cells_.data() + VideoMemory::Offset(row, col), cells, static_cast<size_t>(count) * 2);
}

void HeadlessFrontEnd::SetCursor(int row, int col, CursorLook look) {
  cursor_row_ = row;
  cursor_col_ = col;
  cursor_look_ = look;
}

void HeadlessFrontEnd::Flush() { ++presents_; }

void HeadlessFrontEnd::Bell(uint32_t /*frequency_hz*/, uint32_t /*duration_ms*/) {
  // The speaker already records every tone for tests.
}

std::string HeadlessFrontEnd::ShownRow(int row) const {
  std::string out;
  if (row < 0 || row >= rows_) return out;
  for (int col = 0; col < VideoMemory::kCols; ++col) {
    AppendCp437Utf8(out, cells_[VideoMemory::Offset(row, col)]);
  }
  return out;
}

std::string HeadlessFrontEnd::ShownText() const {
  std::string out;
  for (int row = 0; row < rows_; ++row) out += ShownRow(row) + '\n';
  return out;
}

}  // namespace pc
