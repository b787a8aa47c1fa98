// The suite's key codes, in one place: PC keyboard key words as the keyboard BIOS delivers them
// (scan code in the high byte, character in the low byte, 0 for extended keys, US layout), the
// characters and scan codes that programs read from them, and the words of modified keys that
// the terminal decoder produces.
#pragma once
#include <array>
#include <cstdint>
#include <optional>

namespace pc::keys {

constexpr uint16_t Word(uint8_t scan, uint8_t ch) {
  return static_cast<uint16_t>((scan << 8) | ch);
}
constexpr uint8_t ScanOf(uint16_t key_word) { return static_cast<uint8_t>(key_word >> 8); }
constexpr uint8_t CharOf(uint16_t key_word) { return static_cast<uint8_t>(key_word & 0xFF); }

// Key words.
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

// The cursor keys with Ctrl and with Alt (with Shift they give their plain words).
constexpr uint16_t kCtrlUp = 0x8D00;
constexpr uint16_t kCtrlDown = 0x9100;
constexpr uint16_t kCtrlLeft = 0x7300;
constexpr uint16_t kCtrlRight = 0x7400;
constexpr uint16_t kCtrlHome = 0x7700;
constexpr uint16_t kCtrlEnd = 0x7500;
constexpr uint16_t kCtrlPgUp = 0x8400;
constexpr uint16_t kCtrlPgDn = 0x7600;
constexpr uint16_t kCtrlIns = 0x9200;
constexpr uint16_t kCtrlDel = 0x9300;
constexpr uint16_t kAltUp = 0x9800;
constexpr uint16_t kAltDown = 0xA000;
constexpr uint16_t kAltLeft = 0x9B00;
constexpr uint16_t kAltRight = 0x9D00;
constexpr uint16_t kAltHome = 0x9700;
constexpr uint16_t kAltEnd = 0x9F00;
constexpr uint16_t kAltPgUp = 0x9900;
constexpr uint16_t kAltPgDn = 0xA100;
constexpr uint16_t kAltIns = 0xA200;
constexpr uint16_t kAltDel = 0xA300;

// F1..F12, plain and with Shift, Ctrl or Alt: F1-F10 lie together in each group, F11 and F12
// elsewhere. n outside 1..12 gives 0.
constexpr uint16_t FunctionWord(int n, uint8_t f1_scan, uint8_t f11_scan) {
  if (n >= 1 && n <= 10) return Word(static_cast<uint8_t>(f1_scan + n - 1), 0);
  if (n == 11 || n == 12) return Word(static_cast<uint8_t>(f11_scan + (n - 11)), 0);
  return 0;
}
constexpr uint16_t F(int n) { return FunctionWord(n, 0x3B, 0x85); }
constexpr uint16_t ShiftF(int n) { return FunctionWord(n, 0x54, 0x87); }
constexpr uint16_t CtrlF(int n) { return FunctionWord(n, 0x5E, 0x89); }
constexpr uint16_t AltF(int n) { return FunctionWord(n, 0x68, 0x8B); }

// Scan codes of the letter keys a..z.
constexpr std::array<uint8_t, 26> kLetterScan = {
    0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
    0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
constexpr uint8_t LetterScan(char lower) { return kLetterScan[static_cast<size_t>(lower - 'a')]; }

// The characters of keys, as a key reader delivers them.
namespace ascii {
constexpr uint8_t kBackspace = CharOf(keys::kBackspace);
constexpr uint8_t kTab = CharOf(keys::kTab);
constexpr uint8_t kEnter = CharOf(keys::kEnter);
constexpr uint8_t kEsc = CharOf(keys::kEsc);
constexpr uint8_t kCtrlO = 'O' - '@';
constexpr uint8_t kCtrlY = 'Y' - '@';
}  // namespace ascii

// Scan codes: of extended keys (read after their character 0) and of the keys a program tells
// apart by scan code.
namespace scan {
constexpr uint8_t kEsc = ScanOf(keys::kEsc);
constexpr uint8_t kBackspace = ScanOf(keys::kBackspace);
constexpr uint8_t kEnter = ScanOf(keys::kEnter);
constexpr uint8_t kShiftTab = ScanOf(keys::kShiftTab);
constexpr uint8_t kUp = ScanOf(keys::kUp);
constexpr uint8_t kDown = ScanOf(keys::kDown);
constexpr uint8_t kLeft = ScanOf(keys::kLeft);
constexpr uint8_t kRight = ScanOf(keys::kRight);
constexpr uint8_t kHome = ScanOf(keys::kHome);
constexpr uint8_t kEnd = ScanOf(keys::kEnd);
constexpr uint8_t kPgUp = ScanOf(keys::kPgUp);
constexpr uint8_t kPgDn = ScanOf(keys::kPgDn);
constexpr uint8_t kIns = ScanOf(keys::kIns);
constexpr uint8_t kDel = ScanOf(keys::kDel);
constexpr uint8_t kCtrlLeft = ScanOf(keys::kCtrlLeft);
constexpr uint8_t kCtrlRight = ScanOf(keys::kCtrlRight);
constexpr uint8_t kF1 = ScanOf(F(1));
constexpr uint8_t kF2 = ScanOf(F(2));
constexpr uint8_t kF9 = ScanOf(F(9));
constexpr uint8_t kF10 = ScanOf(F(10));
constexpr uint8_t kA = LetterScan('a');
constexpr uint8_t kB = LetterScan('b');
constexpr uint8_t kC = LetterScan('c');
constexpr uint8_t kD = LetterScan('d');
constexpr uint8_t kE = LetterScan('e');
constexpr uint8_t kF = LetterScan('f');
constexpr uint8_t kL = LetterScan('l');
constexpr uint8_t kN = LetterScan('n');
constexpr uint8_t kP = LetterScan('p');
constexpr uint8_t kR = LetterScan('r');
constexpr uint8_t kS = LetterScan('s');
constexpr uint8_t kW = LetterScan('w');
constexpr uint8_t kY = LetterScan('y');
constexpr uint8_t kZ = LetterScan('z');
}  // namespace scan

// The key word a US keyboard gives for a printable character or a control character
// (Ctrl-letters, CR, ESC, BS, TAB); nullopt for bytes no key produces.
std::optional<uint16_t> ForChar(uint8_t ch);
// Ctrl-letter ('a'..'z'): scan of the letter, character 1..26 (Ctrl-Y 1519h).
std::optional<uint16_t> Ctrl(char letter);
// Alt-letter, Alt-digit, Alt-minus, Alt-equals or Alt-[: scan of the key, character 0
// (Alt-X 2D00h).
std::optional<uint16_t> Alt(char key);

}  // namespace pc::keys
