// The emulated PC's screen at one moment, as the video memory holds it (code page 437
// characters and attribute bytes) with the cursor and the adapter, and the same screen as text.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/display.h"

namespace pc {
class HeadlessFrontEnd;
class Pc;
}  // namespace pc

namespace shots {

struct ScreenCapture {
  int rows = 25;
  int cols = 80;
  std::vector<uint8_t> cells;  // rows × cols × 2 bytes: character, attribute
  bool monochrome = false;     // the monochrome adapter (its attributes mean other things)
  int cursor_row = 0;
  int cursor_col = 0;
  pc::CursorLook cursor = pc::CursorLook::Hidden;

  // The machine's screen as its video memory and video BIOS hold it.
  static ScreenCapture Of(const pc::Pc& machine);
  // What the machine last presented on a headless display.
  static ScreenCapture Shown(const pc::HeadlessFrontEnd& display, bool monochrome);
  // A blank screen of the size given, in the attribute given.
  static ScreenCapture Blank(int rows, int cols, uint8_t attr);

  uint8_t Char(int row, int col) const { return cells[Offset(row, col)]; }
  uint8_t Attr(int row, int col) const { return cells[Offset(row, col) + 1]; }
  void Set(int row, int col, uint8_t ch, uint8_t attr) {
    cells[Offset(row, col)] = ch;
    cells[Offset(row, col) + 1] = attr;
  }

  // Every row in UTF-8 through the code page 437 glyphs, trailing blanks cut, each ended by a
  // line feed.
  std::string Text() const;

 private:
  size_t Offset(int row, int col) const {
    return (static_cast<size_t>(row) * static_cast<size_t>(cols) + static_cast<size_t>(col)) * 2;
  }
};

}  // namespace shots
