// Screen output and keyboard input of the block utility: text through the video BIOS teletype or at
// a position, numbers, rectangle clears, cursor shapes and the small prompts (digits, text, yes/no,
// wait for ESC) that every function uses. Keys are read from the keyboard BIOS and told apart by
// scan code.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/pc.h"

namespace zamutil {

// Attributes and colours of the screen.
constexpr uint8_t kNormalAttr = 0x07;
constexpr uint8_t kMessageAttr = 0x0A;  // light green on black in the message area
constexpr uint8_t kRuleAttr = 0x0F;
constexpr uint8_t kHeadingAttr = 0x0E;

struct Colours {
  uint8_t row1 = 0x1F;
  uint8_t row2 = 0x1E;
  uint8_t highlight = 0x4F;
  uint8_t title = 0x5E;
};
// All four are 70h on a monochrome screen (video mode 7).
Colours ColoursForMode(uint8_t video_mode);

// The rectangles the program clears; each clears whole rows.
enum class Region {
  kScreen,    // rows 0-24
  kWork,      // rows 4-22
  kRow4,      // row 4
  kMessages,  // rows 23-24, attribute 0Ah
  kFrom8,     // rows 8-22
  kFrom9,     // rows 9-22
  kFrom10,    // rows 10-22
  kFrom16,    // rows 16-22
  kRow14,     // row 14
};

enum class CursorShape { kNormal, kHidden, kEditor };

// Scan codes of the keys the program reacts to.
namespace scan {
constexpr uint8_t kEsc = 0x01;
constexpr uint8_t kBackspace = 0x0E;
constexpr uint8_t kEnter = 0x1C;
constexpr uint8_t kUp = 0x48;
constexpr uint8_t kDown = 0x50;
constexpr uint8_t kLeft = 0x4B;
constexpr uint8_t kRight = 0x4D;
constexpr uint8_t kHome = 0x47;
constexpr uint8_t kEnd = 0x4F;
constexpr uint8_t kPgUp = 0x49;
constexpr uint8_t kPgDn = 0x51;
constexpr uint8_t kY = 0x15;
constexpr uint8_t kN = 0x31;
constexpr uint8_t kA = 0x1E;
constexpr uint8_t kB = 0x30;
constexpr uint8_t kC = 0x2E;
constexpr uint8_t kD = 0x20;
constexpr uint8_t kE = 0x12;
constexpr uint8_t kF = 0x21;
constexpr uint8_t kL = 0x26;
constexpr uint8_t kP = 0x19;
constexpr uint8_t kR = 0x13;
constexpr uint8_t kS = 0x1F;
constexpr uint8_t kW = 0x11;
constexpr uint8_t kZ = 0x2C;
}  // namespace scan

inline uint8_t ScanOf(uint16_t key) { return static_cast<uint8_t>(key >> 8); }
inline uint8_t CharOf(uint16_t key) { return static_cast<uint8_t>(key & 0xFF); }

class Console {
 public:
  explicit Console(pc::Pc& machine) : pc_(machine) {}

  // Teletype output of every character (control characters act as the BIOS defines).
  void PrintText(std::string_view text);
  // Characters written at a position in an attribute, without control handling.
  void PrintTextAt(int row, int col, std::string_view text, uint8_t attr);
  // Decimal, no leading blanks or zeros.
  void PrintNumber(uint64_t value);
  // The cursor to a position, then teletype output (the cells keep their attributes).
  void TextAt(int row, int col, std::string_view text) {
    SetCursor(row, col);
    PrintText(text);
  }
  void Blanks(int count);
  // Bytes read from a unit, up to the first zero: written as characters (never acted on as teletype
  // controls), the cursor moving on; stops at the row's end.
  void PrintBytes(std::span<const uint8_t> bytes);
  void CrLf() { PrintText("\r\n"); }
  void Beep() { pc_.video().Teletype(0x07); }
  void SetCursor(int row, int col) { pc_.video().SetCursorPos(row, col); }
  void Cursor(CursorShape shape);
  void Clear(Region region);
  // A row of count C4h characters at the cursor in the attribute; the cursor does not move.
  void Rule(int count, uint8_t attr) { pc_.video().WriteCharAttr(0xC4, attr, count); }

  uint16_t ReadKey() { return pc_.keyboard().ReadKey(); }

  // Digits until Enter, at most max_digits of them; nullopt when ESC cancels.
  std::optional<uint32_t> ReadDigits(int max_digits);
  // Printable characters (20h-7Eh) until Enter, 1 to max_chars; nullopt when ESC cancels.
  std::optional<std::string> ReadText(int max_chars);
  // Y or N by scan code; Y echoes the typed character.
  bool AskYesNo();
  void WaitForEsc();
  // True when the key was ESC.
  bool WaitForKeyOrEsc();
  // About one second.
  void Pause() { pc_.DelayMs(1000); }
  // The driver error text at the cursor, then a pause.
  void ShowDriverError(uint8_t code);

  pc::Pc& machine() { return pc_; }

 private:
  pc::Pc& pc_;
};

}  // namespace zamutil
