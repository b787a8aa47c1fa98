// The video BIOS (INT 10h) over the video memory: video mode, cursor position and shape,
// scrolling rectangles, character output and teletype output. Page 0 only.
#pragma once
#include <cstdint>

#include "platform/registers.h"
#include "platform/video_memory.h"

namespace pc {

class Pc;

struct CursorInfo {
  int row = 0;
  int col = 0;
  uint16_t shape = 0x0607;  // CH = start line, CL = end line; start bits 5-6 = 01 hides it
};

class BiosVideo {
 public:
  BiosVideo(VideoMemory& mem, Pc* machine);

  // AH=00h: set mode. 3 (colour 80x25) and 7 (mono 80x25) exist on their adapters; mode 3 on a
  // monochrome adapter stays 7; an unknown mode (22h, say) leaves the mode as it was.
  void SetMode(uint8_t mode);
  // AH=0Fh: current mode (AL) and columns (AH).
  uint8_t mode() const { return mode_; }
  // AX=1112h: load the 8x8 font: 50 rows on VGA, 43 on EGA, no change on monochrome.
  void LoadFont8x8();

  void SetCursorShape(uint16_t shape);              // AH=01h, CX
  void SetCursorPos(int row, int col);              // AH=02h, DH/DL
  CursorInfo GetCursor() const { return cursor_; }  // AH=03h
  bool CursorHidden() const { return ((cursor_.shape >> 8) & 0x60) == 0x20; }

  // AH=06h/07h: scroll the rectangle up/down by lines (0 = clear it), filling with attr.
  // The rectangle is clamped to the screen.
  void ScrollUp(int lines, uint8_t attr, int top, int left, int bottom, int right);
  void ScrollDown(int lines, uint8_t attr, int top, int left, int bottom, int right);

  // AH=08h: character and attribute at the cursor.
  uint16_t ReadCharAttr() const;
  // AH=09h / 0Ah: write a character (with attribute / keeping the attribute) count times at the
  // cursor; the cursor does not move.
  void WriteCharAttr(uint8_t ch, uint8_t attr, int count);
  void WriteChar(uint8_t ch, int count);
  // AH=0Eh: teletype: BEL beeps, BS moves left without erasing, CR to column 0, LF down, other
  // characters keep the cell's attribute; wrap at column 80, scroll at the last row with the
  // attribute under the cursor.
  void Teletype(uint8_t ch);

  // Register form of the services above, for code that speaks INT 10h with registers.
  void Int10(Registers& r);

  VideoMemory& memory() { return mem_; }
  const VideoMemory& memory() const { return mem_; }

 private:
  // Changes the rows shown and tells the mouse driver, whose ranges follow the screen.
  void SetRows(int rows);

  VideoMemory& mem_;
  Pc* machine_;  // for the bell of teletype BEL; may be null in tests of the BIOS alone
  uint8_t mode_ = 3;
  CursorInfo cursor_{};
};

}  // namespace pc
