#include "platform/term_keys.h"

#include <algorithm>
#include <array>

#include "platform/cp437.h"
#include "platform/keys.h"

namespace pc {
namespace {

constexpr uint8_t kEscByte = 0x1B;
const uint16_t kAltLeftBracket = *keys::Alt('[');  // ESC [ with nothing after it
const uint16_t kAltO = *keys::Alt('o');            // ESC O with nothing after it
constexpr int kMaxParam = 65535;

// The keys that terminals send as sequences, with the PC key word for each modifier.
enum class SeqKey { Up, Down, Left, Right, Home, End, PgUp, PgDn, Ins, Del, F1 };
struct ModifiedWords {
  uint16_t normal = 0, shift = 0, ctrl = 0, alt = 0;
};

// The extended keys with no modifier, Shift, Ctrl and Alt, in SeqKey order.
constexpr ModifiedWords kCursorKeys[] = {
    {keys::kUp, keys::kUp, keys::kCtrlUp, keys::kAltUp},
    {keys::kDown, keys::kDown, keys::kCtrlDown, keys::kAltDown},
    {keys::kLeft, keys::kLeft, keys::kCtrlLeft, keys::kAltLeft},
    {keys::kRight, keys::kRight, keys::kCtrlRight, keys::kAltRight},
    {keys::kHome, keys::kHome, keys::kCtrlHome, keys::kAltHome},
    {keys::kEnd, keys::kEnd, keys::kCtrlEnd, keys::kAltEnd},
    {keys::kPgUp, keys::kPgUp, keys::kCtrlPgUp, keys::kAltPgUp},
    {keys::kPgDn, keys::kPgDn, keys::kCtrlPgDn, keys::kAltPgDn},
    {keys::kIns, keys::kIns, keys::kCtrlIns, keys::kAltIns},
    {keys::kDel, keys::kDel, keys::kCtrlDel, keys::kAltDel},
};

// F1..F12.
constexpr ModifiedWords FunctionKey(int n) {
  return {keys::F(n), keys::ShiftF(n), keys::CtrlF(n), keys::AltF(n)};
}

// Picks the word for the xterm modifier parameter (1 + bits: 1 Shift, 2 Alt, 4 Ctrl, 8 Meta).
// A PC key has one modifier: Ctrl wins over Alt, Alt over Shift.
uint16_t WithModifier(const ModifiedWords& w, int modifier_param) {
  const int bits = modifier_param > 1 ? modifier_param - 1 : 0;
  if (bits & 4) return w.ctrl;
  if (bits & (2 | 8)) return w.alt;
  if (bits & 1) return w.shift;
  return w.normal;
}

// The modifier-free key named by a CSI final letter, or by the number of a "~" sequence.
std::optional<ModifiedWords> KeyForFinal(char final_byte) {
  switch (final_byte) {
    case 'A':
      return kCursorKeys[static_cast<int>(SeqKey::Up)];
    case 'B':
      return kCursorKeys[static_cast<int>(SeqKey::Down)];
    case 'C':
      return kCursorKeys[static_cast<int>(SeqKey::Right)];
    case 'D':
      return kCursorKeys[static_cast<int>(SeqKey::Left)];
    case 'H':
      return kCursorKeys[static_cast<int>(SeqKey::Home)];
    case 'F':
      return kCursorKeys[static_cast<int>(SeqKey::End)];
    case 'P':
      return FunctionKey(1);
    case 'Q':
      return FunctionKey(2);
    case 'R':
      return FunctionKey(3);
    case 'S':
      return FunctionKey(4);
    default:
      return std::nullopt;
  }
}

std::optional<ModifiedWords> KeyForTildeNumber(int number) {
  switch (number) {
    case 1:
    case 7:
      return kCursorKeys[static_cast<int>(SeqKey::Home)];  // 7: rxvt
    case 2:
      return kCursorKeys[static_cast<int>(SeqKey::Ins)];
    case 3:
      return kCursorKeys[static_cast<int>(SeqKey::Del)];
    case 4:
    case 8:
      return kCursorKeys[static_cast<int>(SeqKey::End)];  // 8: rxvt
    case 5:
      return kCursorKeys[static_cast<int>(SeqKey::PgUp)];
    case 6:
      return kCursorKeys[static_cast<int>(SeqKey::PgDn)];
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
      return FunctionKey(number - 10);
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
      return FunctionKey(number - 11);
    case 23:
    case 24:
      return FunctionKey(number - 12);
    default:
      return std::nullopt;
  }
}

// Alt + a key, as terminals send it: ESC followed by the key's character.
std::optional<uint16_t> AltKeyForByte(uint8_t byte) {
  if (byte >= 'A' && byte <= 'Z') byte = static_cast<uint8_t>(byte - 'A' + 'a');
  if ((byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9')) {
    return keys::Alt(static_cast<char>(byte));
  }
  return std::nullopt;
}

// Code page 437 byte for a Unicode character, searched in the upper half of the page (the
// lower half is ASCII and control pictures, which no one types).
std::optional<uint8_t> Cp437ForUnicode(char32_t ch) {
  static const std::array<char32_t, 128> upper_half = [] {
    std::array<char32_t, 128> table{};
    for (int i = 0; i < 128; ++i) table[i] = Cp437ToUnicode(static_cast<uint8_t>(0x80 + i));
    return table;
  }();
  const auto it = std::find(upper_half.begin(), upper_half.end(), ch);
  if (it == upper_half.end()) return std::nullopt;
  return static_cast<uint8_t>(0x80 + (it - upper_half.begin()));
}

uint16_t MouseButtonBit(int sgr_button) {
  switch (sgr_button & 3) {
    case 0:
      return kMouseLeft;
    case 1:
      return kMouseMiddle;
    case 2:
      return kMouseRight;
    default:
      return 0;
  }
}

bool IsDigit(uint8_t c) { return c >= '0' && c <= '9'; }

}  // namespace

std::optional<uint16_t> TermKeyForByte(uint8_t byte) {
  // Terminals send DEL or BS for Backspace; every other byte below DEL is the key that types it.
  if (byte == 0x7F) return keys::kBackspace;
  if (byte < 0x7F) return keys::ForChar(byte);
  return std::nullopt;
}

std::optional<uint16_t> TermKeyForCsi(char final_byte, const std::vector<int>& params) {
  const int first = params.empty() ? 0 : params[0];
  const int modifier = params.size() >= 2 ? params[1] : 1;
  if (final_byte == 'Z') return keys::kShiftTab;
  std::optional<ModifiedWords> key;
  if (final_byte == '~') {
    key = KeyForTildeNumber(first);
  } else if (final_byte >= 'a' && final_byte <= 'd') {
    // rxvt: Shift-arrows as lower-case finals.
    key = KeyForFinal(static_cast<char>(final_byte - 'a' + 'A'));
    if (key) return WithModifier(*key, 2);
  } else {
    key = KeyForFinal(final_byte);
  }
  if (!key) return std::nullopt;
  return WithModifier(*key, modifier);
}

void TermKeyDecoder::Feed(std::string_view bytes, uint64_t now_ms, std::vector<InputEvent>& out) {
  // A prefix that waited long enough was a key of its own before these bytes came.
  Idle(now_ms, out);
  if (bytes.empty()) return;
  pending_.append(bytes);
  last_byte_ms_ = now_ms;
  Drain(false, out);
}

void TermKeyDecoder::Idle(uint64_t now_ms, std::vector<InputEvent>& out) {
  if (pending_.empty() || now_ms < last_byte_ms_ + kEscIdleMs) return;
  Drain(true, out);
}

std::optional<uint64_t> TermKeyDecoder::IdleDeadline() const {
  if (pending_.empty()) return std::nullopt;
  return last_byte_ms_ + kEscIdleMs;
}

void TermKeyDecoder::Drain(bool at_idle, std::vector<InputEvent>& out) {
  size_t pos = 0;
  while (pos < pending_.size()) {
    const size_t used = DecodeAt(pos, at_idle, out);
    if (used == 0) break;
    pos += used;
  }
  pending_.erase(0, pos);
}

size_t TermKeyDecoder::DecodeAt(size_t pos, bool at_idle, std::vector<InputEvent>& out) {
  const uint8_t byte = static_cast<uint8_t>(pending_[pos]);
  if (byte == kEscByte) return DecodeEscape(pos, at_idle, out);
  if (byte >= 0x80) return DecodeUtf8(pos, at_idle, out);
  if (const auto key = TermKeyForByte(byte)) out.push_back(InputEvent::Key(*key));
  return 1;
}

// Pre: pending_[pos] is ESC.
size_t TermKeyDecoder::DecodeEscape(size_t pos, bool at_idle, std::vector<InputEvent>& out) {
  const size_t avail = pending_.size() - pos;
  if (avail < 2) {
    if (!at_idle) return 0;
    out.push_back(InputEvent::Key(keys::kEsc));
    return 1;
  }
  const uint8_t next = static_cast<uint8_t>(pending_[pos + 1]);
  if (next == '[') return DecodeCsi(pos, at_idle, out);
  if (next == 'O') {
    // SS3: xterm's cursor and F1-F4 keys in application mode, rxvt's Ctrl-arrows.
    if (avail < 3) {
      if (!at_idle) return 0;
      out.push_back(InputEvent::Key(kAltO));
      return 2;
    }
    const uint8_t final_byte = static_cast<uint8_t>(pending_[pos + 2]);
    if (final_byte < 0x40 || final_byte > 0x7E) {
      out.push_back(InputEvent::Key(kAltO));
      return 2;
    }
    std::optional<uint16_t> key;
    if (final_byte >= 'a' && final_byte <= 'd') {
      key = TermKeyForCsi(static_cast<char>(final_byte - 'a' + 'A'), {1, 5});
    } else if (final_byte == 'M') {
      key = keys::kEnter;  // keypad Enter
    } else {
      key = TermKeyForCsi(static_cast<char>(final_byte), {});
    }
    if (key) out.push_back(InputEvent::Key(*key));
    return 3;
  }
  if (const auto alt = AltKeyForByte(next)) {
    out.push_back(InputEvent::Key(*alt));
    return 2;
  }
  // ESC ESC, or ESC before a key that has no Alt form: the ESC key, then the next key.
  out.push_back(InputEvent::Key(keys::kEsc));
  return 1;
}

// Pre: "\x1B[" is at pending_[pos].
size_t TermKeyDecoder::DecodeCsi(size_t pos, bool at_idle, std::vector<InputEvent>& out) {
  const size_t end = pending_.size();
  const size_t start = pos + 2;
  if (start >= end) {
    if (!at_idle) return 0;
    out.push_back(InputEvent::Key(kAltLeftBracket));
    return 2;
  }
  const uint8_t lead = static_cast<uint8_t>(pending_[start]);
  if (lead == '<') return DecodeSgrMouse(pos, at_idle, out);
  if (lead == 'M') return DecodeX10Mouse(pos, at_idle, out);
  if (lead == '[') {
    // Linux console F1-F5: ESC [ [ A..E.
    if (start + 1 >= end) return at_idle ? 3 : 0;
    const uint8_t letter = static_cast<uint8_t>(pending_[start + 1]);
    if (letter < 0x40 || letter > 0x7E) return 3;  // broken: the byte is read afresh
    if (letter >= 'A' && letter <= 'E') out.push_back(InputEvent::Key(keys::F(letter - 'A' + 1)));
    return 4;
  }
  // Generic form: parameter bytes, intermediate bytes, one final byte.
  // The scan stops at kMaxSequenceBytes, so a flood of parameter bytes is cut at the same
  // place however the bytes were split between reads.
  const size_t limit = std::min(end, pos + kMaxSequenceBytes);
  size_t i = start;
  while (i < limit && pending_[i] >= 0x30 && pending_[i] <= 0x3F) ++i;
  const size_t params_end = i;
  while (i < limit && pending_[i] >= 0x20 && pending_[i] <= 0x2F) ++i;
  if (i >= limit) {
    if (limit < end || i - pos >= kMaxSequenceBytes) return i - pos;  // too long: dropped
    return at_idle ? i - pos : 0;  // unfinished: wait for the rest
  }
  const uint8_t final_byte = static_cast<uint8_t>(pending_[i]);
  if (final_byte < 0x40 || final_byte > 0x7E) return i - pos;  // broken: the byte is read afresh
  const size_t used = i - pos + 1;
  if (params_end != i) return used;  // intermediate bytes: no key has them

  std::vector<int> params;
  int value = 0;
  bool in_subparam = false;
  for (size_t k = start; k < params_end; ++k) {
    const uint8_t c = static_cast<uint8_t>(pending_[k]);
    if (IsDigit(c)) {
      if (!in_subparam) value = std::min(kMaxParam, value * 10 + (c - '0'));
    } else if (c == ';') {
      params.push_back(value);
      value = 0;
      in_subparam = false;
    } else if (c == ':') {
      in_subparam = true;  // sub-parameters (event types, alternate keys) carry no PC key
    } else {
      return used;  // private marker ('=', '>', '?'): a report, not a key
    }
  }
  if (params_end > start) params.push_back(value);
  if (const auto key = TermKeyForCsi(static_cast<char>(final_byte), params)) {
    out.push_back(InputEvent::Key(*key));
  }
  return used;
}

// Pre: "\x1B[<" is at pending_[pos]. Form: ESC [ < button ; x ; y (M press/motion, m release).
size_t TermKeyDecoder::DecodeSgrMouse(size_t pos, bool at_idle, std::vector<InputEvent>& out) {
  const size_t end = pending_.size();
  std::vector<int> fields(1, 0);
  size_t i = pos + 3;
  for (; i < end; ++i) {
    const uint8_t c = static_cast<uint8_t>(pending_[i]);
    if (IsDigit(c)) {
      fields.back() = std::min(kMaxParam, fields.back() * 10 + (c - '0'));
    } else if (c == ';') {
      fields.push_back(0);
    } else {
      break;
    }
    if (i + 1 - pos >= kMaxSequenceBytes) return i + 1 - pos;  // too long: dropped
  }
  if (i >= end) return at_idle ? i - pos : 0;
  const uint8_t final_byte = static_cast<uint8_t>(pending_[i]);
  if (final_byte != 'M' && final_byte != 'm') return i - pos;  // broken: the byte is read afresh
  if (fields.size() != 3) return i - pos + 1;

  const int button = fields[0];
  // Wheel, extra buttons and motion move the pointer but change no button.
  if ((button & (32 | 64 | 128)) == 0) {
    const uint16_t bit = MouseButtonBit(button);
    if (final_byte == 'M') {
      mouse_buttons_ |= bit;
    } else {
      mouse_buttons_ &= static_cast<uint16_t>(~bit);
    }
  }
  out.push_back(
      InputEvent::Mouse(std::max(0, fields[1] - 1), std::max(0, fields[2] - 1), mouse_buttons_));
  return i - pos + 1;
}

// Pre: "\x1B[M" is at pending_[pos]. Form: three bytes, each the value plus 32; x and y from 1.
size_t TermKeyDecoder::DecodeX10Mouse(size_t pos, bool at_idle, std::vector<InputEvent>& out) {
  if (pending_.size() - pos < 6) return at_idle ? pending_.size() - pos : 0;
  const int button = static_cast<uint8_t>(pending_[pos + 3]) - 32;
  const int x = static_cast<uint8_t>(pending_[pos + 4]) - 33;
  const int y = static_cast<uint8_t>(pending_[pos + 5]) - 33;
  if (button >= 0 && (button & (32 | 64 | 128)) == 0) {
    if ((button & 3) == 3) {
      mouse_buttons_ = 0;  // the release does not say which button
    } else {
      mouse_buttons_ |= MouseButtonBit(button);
    }
  }
  out.push_back(InputEvent::Mouse(std::max(0, x), std::max(0, y), mouse_buttons_));
  return 6;
}

// Pre: pending_[pos] >= 80h. A typed character of code page 437's upper half becomes that
// character with scan code 0, as the PC's Alt+keypad entry gives it; others are dropped.
size_t TermKeyDecoder::DecodeUtf8(size_t pos, bool at_idle, std::vector<InputEvent>& out) {
  const uint8_t lead = static_cast<uint8_t>(pending_[pos]);
  size_t length = 0;
  char32_t ch = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    ch = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    ch = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    ch = lead & 0x07;
  } else {
    return 1;  // not a lead byte
  }
  const size_t avail = pending_.size() - pos;
  for (size_t k = 1; k < length; ++k) {
    if (k >= avail) return at_idle ? k : 0;
    const uint8_t c = static_cast<uint8_t>(pending_[pos + k]);
    if ((c & 0xC0) != 0x80) return k;  // broken: the byte is read afresh
    ch = (ch << 6) | (c & 0x3F);
  }
  if (const auto byte = Cp437ForUnicode(ch)) out.push_back(InputEvent::Key(*byte));
  return length;
}

}  // namespace pc
