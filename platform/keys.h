// PC keyboard key words as the keyboard BIOS delivers them: scan code in the high byte,
// character in the low byte (0 for extended keys), US layout.
#pragma once
#include <cstdint>
#include <optional>

namespace pc::keys {

constexpr uint16_t kEsc = 0x011B;
constexpr uint16_t kEnter = 0x1C0D;
constexpr uint16_t kBackspace = 0x0E08;
constexpr uint16_t kTab = 0x0F09;
constexpr uint16_t kShiftTab = 0x0F00;
constexpr uint16_t kUp = 0x4800;
constexpr uint16_t kDown = 0x5000;
constexpr uint16_t kLeft = 0x4B00;
constexpr uint16_t kRight = 0x4D00;
constexpr uint16_t kHome = 0x4700;
constexpr uint16_t kEnd = 0x4F00;
constexpr uint16_t kPgUp = 0x4900;
constexpr uint16_t kPgDn = 0x5100;
constexpr uint16_t kIns = 0x5200;
constexpr uint16_t kDel = 0x5300;
constexpr uint16_t kCtrlLeft = 0x7300;
constexpr uint16_t kCtrlRight = 0x7400;
constexpr uint16_t kCtrlHome = 0x7700;
constexpr uint16_t kCtrlEnd = 0x7500;
constexpr uint16_t kCtrlPgUp = 0x8400;
constexpr uint16_t kCtrlPgDn = 0x7600;
// F1..F10: 3B00h..4400h.
constexpr uint16_t F(int n) { return static_cast<uint16_t>((0x3A + n) << 8); }

// The key word a US keyboard gives for a printable character or a control character
// (Ctrl-letters, CR, ESC, BS, TAB); nullopt for bytes no key produces.
std::optional<uint16_t> ForChar(uint8_t ch);
// Ctrl-letter ('a'..'z'): scan of the letter, character 1..26 (Ctrl-Y 1519h).
std::optional<uint16_t> Ctrl(char letter);
// Alt-letter or Alt-digit: scan of the key, character 0 (Alt-X 2D00h).
std::optional<uint16_t> Alt(char key);

}  // namespace pc::keys
