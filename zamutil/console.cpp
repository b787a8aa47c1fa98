#include "zamutil/console.h"

#include <functional>

#include "zamutil/figures.h"

namespace zamutil {

namespace {

struct Rows {
  int top;
  int bottom;
  uint8_t attr;
};

Rows RowsOf(Region region) {
  switch (region) {
    case Region::kScreen:
      return {0, 24, kNormalAttr};
    case Region::kWork:
      return {4, 22, kNormalAttr};
    case Region::kRow4:
      return {4, 4, kNormalAttr};
    case Region::kMessages:
      return {23, 24, kMessageAttr};
    case Region::kFrom8:
      return {8, 22, kNormalAttr};
    case Region::kFrom9:
      return {9, 22, kNormalAttr};
    case Region::kFrom10:
      return {10, 22, kNormalAttr};
    case Region::kFrom16:
      return {16, 22, kNormalAttr};
    case Region::kRow14:
      return {14, 14, kNormalAttr};
  }
  return {0, 24, kNormalAttr};
}

// Shared input loop of ReadDigits and ReadText: echoes accepted characters, Backspace takes the
// last one back, ESC cancels, Enter ends a non-empty field; everything else beeps.
std::optional<std::string> ReadField(Console& con, int max_chars,
                                     const std::function<bool(uint8_t)>& accepts) {
  std::string field;
  for (;;) {
    const uint16_t key = con.ReadKey();
    const uint8_t ch = CharOf(key);
    const uint8_t sc = ScanOf(key);
    if (sc == scan::kEsc && ch == 0x1B) return std::nullopt;
    if (sc == scan::kEnter && ch == 0x0D) {
      if (!field.empty()) return field;
      con.Beep();
    } else if (sc == scan::kBackspace && ch == 0x08) {
      if (field.empty()) {
        con.Beep();
      } else {
        field.pop_back();
        con.PrintText("\b \b");
      }
    } else if (accepts(ch) && static_cast<int>(field.size()) < max_chars) {
      field.push_back(static_cast<char>(ch));
      con.PrintText(std::string_view(&field.back(), 1));
    } else {
      con.Beep();
    }
  }
}

}  // namespace

Colours ColoursForMode(uint8_t video_mode) {
  if (video_mode == 7) return Colours{0x70, 0x70, 0x70, 0x70};
  return Colours{};
}

void Console::PrintText(std::string_view text) {
  for (char c : text) pc_.video().Teletype(static_cast<uint8_t>(c));
}

void Console::PrintTextAt(int row, int col, std::string_view text, uint8_t attr) {
  for (char c : text) {
    if (col >= 80) break;
    pc_.video().SetCursorPos(row, col++);
    pc_.video().WriteCharAttr(static_cast<uint8_t>(c), attr, 1);
  }
  pc_.video().SetCursorPos(row, col);
}

void Console::PrintNumber(uint64_t value) { PrintText(std::to_string(value)); }

void Console::Blanks(int count) { PrintText(std::string(static_cast<size_t>(count), ' ')); }

void Console::PrintBytes(std::span<const uint8_t> bytes) {
  pc::BiosVideo& video = pc_.video();
  for (uint8_t ch : bytes) {
    if (ch == 0) break;
    const pc::CursorInfo at = video.GetCursor();
    if (at.col >= 79) {
      video.WriteChar(ch, 1);
      break;
    }
    video.WriteChar(ch, 1);
    video.SetCursorPos(at.row, at.col + 1);
  }
}

void Console::Cursor(CursorShape shape) {
  switch (shape) {
    case CursorShape::kNormal:
      pc_.video().SetCursorShape(0x0607);
      break;
    case CursorShape::kHidden:
      pc_.video().SetCursorShape(0x2000);
      break;
    case CursorShape::kEditor:
      pc_.video().SetCursorShape(0x0407);
      break;
  }
}

void Console::Clear(Region region) {
  const Rows r = RowsOf(region);
  pc_.video().ScrollUp(0, r.attr, r.top, 0, r.bottom, 79);
}

std::optional<uint32_t> Console::ReadDigits(int max_digits) {
  const auto field =
      ReadField(*this, max_digits, [](uint8_t ch) { return ch >= '0' && ch <= '9'; });
  if (!field) return std::nullopt;
  uint32_t value = 0;
  for (char c : *field) value = value * 10 + static_cast<uint32_t>(c - '0');
  return value;
}

std::optional<std::string> Console::ReadText(int max_chars) {
  return ReadField(*this, max_chars, [](uint8_t ch) { return ch >= 0x20 && ch <= 0x7E; });
}

bool Console::AskYesNo() {
  for (;;) {
    const uint16_t key = ReadKey();
    if (ScanOf(key) == scan::kY) {
      if (CharOf(key) != 0) PrintText(std::string(1, static_cast<char>(CharOf(key))));
      return true;
    }
    if (ScanOf(key) == scan::kN) return false;
  }
}

void Console::WaitForEsc() {
  TextAt(23, 26, "Press - ESC Key to Continue");
  while (ScanOf(ReadKey()) != scan::kEsc) {
  }
}

bool Console::WaitForKeyOrEsc() {
  TextAt(23, 16, "Press Any Key to Continue / ESC to Main Menu");
  return ScanOf(ReadKey()) == scan::kEsc;
}

void Console::ShowDriverError(uint8_t code) {
  PrintText(DriverErrorText(code));
  Pause();
}

}  // namespace zamutil
