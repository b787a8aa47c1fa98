// Where outside input comes from: keys as PC key words and mouse reports, read by the machine
// at every poll and every wait for input, and delivered by it to the keyboard BIOS and the
// mouse driver.
#pragma once
#include <cstdint>
#include <vector>

namespace pc {

// Mouse driver button bits, as INT 33h reports them.
constexpr uint16_t kMouseLeft = 1;
constexpr uint16_t kMouseRight = 2;
constexpr uint16_t kMouseMiddle = 4;

// A mouse report: the text cell under the pointer (0-based) and the buttons held after it.
struct MouseReport {
  int col = 0;
  int row = 0;
  uint16_t buttons = 0;
  bool operator==(const MouseReport&) const = default;
};

struct InputEvent {
  enum class Kind { Key, Mouse };
  Kind kind = Kind::Key;
  uint16_t key = 0;     // Kind::Key: the PC key word
  MouseReport mouse{};  // Kind::Mouse
  bool operator==(const InputEvent&) const = default;

  static InputEvent Key(uint16_t key_word) { return InputEvent{Kind::Key, key_word, {}}; }
  static InputEvent Mouse(int col, int row, uint16_t buttons) {
    return InputEvent{Kind::Mouse, 0, MouseReport{col, row, buttons}};
  }
};

struct InputRequest {
  // The program waits for input (a key read) rather than only looking (a poll).
  bool wait = false;
  // A wait ends after this long at the latest, or earlier when input arrives or a signal
  // comes (a resize: the machine then shows the screen again before it waits on).
  uint32_t timeout_ms = 0;
  // The keyboard buffer holds no key: a script types its next key only then.
  bool keyboard_empty = true;
};

enum class InputStatus {
  kReady,      // whatever arrived is in the events (possibly nothing)
  kExhausted,  // no input can come any more (a used-up script): the program must not wait
};

class InputSource {
 public:
  virtual ~InputSource() = default;
  // Appends the input that arrived, in order, to events.
  virtual InputStatus Read(const InputRequest& request, std::vector<InputEvent>& events) = 0;
  // Asked after each Read: the SteadyMs() time before which a Read that does not wait would
  // deliver nothing and change nothing, so that a poll need not call it; 0: call it at every
  // poll (a script that types at a poll, a wrapper that watches the reads).
  virtual uint64_t QuietUntilMs() const { return 0; }
};

}  // namespace pc
