/*
 * Maps characters, and keys held with Ctrl or Alt, to PC key words, each built from a scan code
 * and a character code. Letters take their scan code from kLetterScan in all three functions,
 * while other printable characters use a table computed at compile time. Input with no mapping
 * gives nullopt, so callers must check before using the word.
 */
#include "platform/keys.h"

#include <array>

namespace pc::keys {

namespace {
// Scan codes of the other printable characters, unshifted and shifted, indexed by the
// character 20h..7Eh; 0 for letters (done above).
constexpr std::array<uint8_t, 0x5F> kSymbolScan = [] {
  std::array<uint8_t, 0x5F> t{};
  auto set = [&t](char c, uint8_t scan) { t[static_cast<uint8_t>(c) - 0x20] = scan; };
  set(' ', 0x39);
  const char* digits = "1234567890";
  const char* shifted_digits = "!@#$%^&*()";
  // Both strings follow the key row, so one index serves both: '0' and ')' come last, at i = 9,
  // and get 0Bh.
  for (int i = 0; i < 10; ++i) {
    set(digits[i], static_cast<uint8_t>(0x02 + i));
    set(shifted_digits[i], static_cast<uint8_t>(0x02 + i));
  }
  set('-', 0x0C), set('_', 0x0C), set('=', 0x0D), set('+', 0x0D);
  set('[', 0x1A), set('{', 0x1A), set(']', 0x1B), set('}', 0x1B);
  set(';', 0x27), set(':', 0x27), set('\'', 0x28), set('"', 0x28);
  set('`', 0x29), set('~', 0x29), set('\\', 0x2B), set('|', 0x2B);
  set(',', 0x33), set('<', 0x33), set('.', 0x34), set('>', 0x34);
  set('/', 0x35), set('?', 0x35);
  return t;
}();
}  // namespace

std::optional<uint16_t> ForChar(uint8_t ch) {
  // These codes go first because 08h, 09h, 0Ah and 0Dh also lie in 01h..1Ah and would otherwise
  // come out as Ctrl-H, I, J and M.
  switch (ch) {
    case 0x00:
      return Word(0x03, 0x00);  // Ctrl-2
    case 0x08:
      return kBackspace;
    case 0x09:
      return kTab;
    case 0x0A:
      return Word(0x1C, 0x0A);  // Ctrl-Enter
    case 0x0D:
      return kEnter;
    case 0x1B:
      return kEsc;
    case 0x1C:
      return Word(0x2B, 0x1C);  // Ctrl-backslash
    case 0x1D:
      return Word(0x1B, 0x1D);  // Ctrl-]
    case 0x1E:
      return Word(0x07, 0x1E);  // Ctrl-6
    case 0x1F:
      return Word(0x0C, 0x1F);  // Ctrl-minus
    case 0x7F:
      return Word(0x0E, 0x7F);  // Ctrl-Backspace
    default:
      break;
  }
  if (ch >= 0x01 && ch <= 0x1A) return Word(kLetterScan[ch - 1], ch);
  if (ch >= 'a' && ch <= 'z') return Word(kLetterScan[ch - 'a'], ch);
  if (ch >= 'A' && ch <= 'Z') return Word(kLetterScan[ch - 'A'], ch);
  // Letters must be handled before this, since their slots hold 0.
  if (ch >= 0x20 && ch <= 0x7E) return Word(kSymbolScan[ch - 0x20], ch);
  return std::nullopt;
}

std::optional<uint16_t> Ctrl(char letter) {
  if (letter >= 'A' && letter <= 'Z') letter = static_cast<char>(letter - 'A' + 'a');
  if (letter < 'a' || letter > 'z') return std::nullopt;
  const int index = letter - 'a';
  // Ctrl('H') gives code 08h with the scan code of H, unlike ForChar(0x08), which gives
  // kBackspace.
  return Word(kLetterScan[index], static_cast<uint8_t>(index + 1));
}

std::optional<uint16_t> Alt(char key) {
  if (key >= 'A' && key <= 'Z') key = static_cast<char>(key - 'A' + 'a');
  if (key >= 'a' && key <= 'z') return Word(kLetterScan[key - 'a'], 0);
  // The top-row keys with Alt have scan codes of their own: Alt-1..Alt-0 78h..81h.
  if (key >= '1' && key <= '9') return Word(static_cast<uint8_t>(0x78 + (key - '1')), 0);
  // '0' precedes '1' in ASCII but follows '9' on the key row, so the range above cannot cover it.
  if (key == '0') return Word(0x81, 0);
  if (key == '-') return Word(0x82, 0);
  if (key == '=') return Word(0x83, 0);
  if (key == '[') return Word(0x1A, 0);
  return std::nullopt;
}

}  // namespace pc::keys
