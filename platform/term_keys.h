// Terminal input to PC input: turns the bytes a terminal sends (xterm and Linux console key
// sequences, UTF-8 text, SGR and X10 mouse reports) into PC key words and mouse reports.
// Pure: no I/O, the time is passed in, so the decoder is tested with byte strings and a fake
// clock. The bytes may arrive split anywhere; an unfinished sequence waits for more bytes, and
// a prefix left alone for kEscIdleMs is decided then (a lone ESC is the ESC key).
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/input_source.h"

namespace pc {

class TermKeyDecoder {
 public:
  // How long an unfinished prefix (ESC, ESC [, half a UTF-8 character) may stay alone before
  // it is decided: long enough for a sequence split between two reads, short enough that ESC
  // answers at once.
  static constexpr uint64_t kEscIdleMs = 25;
  // A sequence longer than this is not a key: it is dropped so input cannot pile up.
  static constexpr size_t kMaxSequenceBytes = 64;

  // Decodes the bytes that arrived at now_ms and appends the finished events to out.
  void Feed(std::string_view bytes, uint64_t now_ms, std::vector<InputEvent>& out);
  // Nothing arrived up to now_ms: decides a prefix that has waited kEscIdleMs (a lone ESC is
  // ESC, ESC + one byte is the Alt key, an unfinished sequence is dropped).
  void Idle(uint64_t now_ms, std::vector<InputEvent>& out);
  // The time at which Idle decides the waiting prefix; nullopt when nothing waits.
  std::optional<uint64_t> IdleDeadline() const;
  // The mouse buttons held according to the reports so far.
  uint16_t mouse_buttons() const { return mouse_buttons_; }

 private:
  // Decodes one key or report at pending_[pos]. Returns the bytes it took, or 0 when the
  // sequence is unfinished and more bytes may come (never 0 when at_idle is set).
  size_t DecodeAt(size_t pos, bool at_idle, std::vector<InputEvent>& out);
  size_t DecodeEscape(size_t pos, bool at_idle, std::vector<InputEvent>& out);
  size_t DecodeCsi(size_t pos, bool at_idle, std::vector<InputEvent>& out);
  size_t DecodeSgrMouse(size_t pos, bool at_idle, std::vector<InputEvent>& out);
  size_t DecodeX10Mouse(size_t pos, bool at_idle, std::vector<InputEvent>& out);
  size_t DecodeUtf8(size_t pos, bool at_idle, std::vector<InputEvent>& out);
  void Drain(bool at_idle, std::vector<InputEvent>& out);

  std::string pending_;
  uint64_t last_byte_ms_ = 0;
  uint16_t mouse_buttons_ = 0;
};

// The key word for a control byte or a printable ASCII byte from the terminal; nullopt for
// bytes no key gives.
std::optional<uint16_t> TermKeyForByte(uint8_t byte);

// The key word for a CSI (or SS3) key sequence with its final byte and parameters, the
// modifier taken from the second parameter (2 Shift, 3 Alt, 5 Ctrl); nullopt when the
// sequence is no key the PC keyboard has.
std::optional<uint16_t> TermKeyForCsi(char final_byte, const std::vector<int>& params);

}  // namespace pc
