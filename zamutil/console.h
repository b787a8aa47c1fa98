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

#include "platform/keys.h"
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

// The keys the program reacts to are told apart by their scan codes.
namespace scan = pc::keys::scan;
using pc::keys::CharOf;
using pc::keys::ScanOf;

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
