// The machine's side of showing the screen: compares video memory with what the display was
// last sent and sends only the changed cells of each row, the cursor when it moved or changed
// its look, and a flush; at most one frame per the display's frame interval (about 60 a
// second on a terminal) unless a frame is forced; every cell again after a loss (a resize).
// One presenter per machine, so a display receives only cells and never diffs by itself.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/bios_video.h"
#include "platform/clock.h"
#include "platform/display.h"
#include "platform/video_memory.h"

namespace pc {

// Columns first..last (inclusive) of a row hold changed cells.
struct RowChange {
  int row = 0;
  int first_col = 0;
  int last_col = 0;
  bool operator==(const RowChange&) const = default;
};

// Keeps a copy of the cells last sent and reports the changed column range of each row.
class ScreenDiff {
 public:
  // Forgets what was sent: the next Changes reports every cell (after a resize or a clear).
  void Invalidate() { valid_ = false; }
  // Compares the shown rows with the copy, takes the changed cells into the copy and returns
  // the changed range of every changed row, top to bottom. A change of the row count (25, 43,
  // 50) reports every row.
  std::vector<RowChange> Changes(const VideoMemory& memory);

 private:
  std::vector<uint8_t> sent_;
  int rows_ = 0;
  bool valid_ = false;
};

// The look of a PC cursor shape (CH start line, CL end line).
CursorLook CursorLookForShape(uint16_t shape);

// The cursor as the display is to show it.
struct CursorState {
  int row = 0;
  int col = 0;
  CursorLook look = CursorLook::Hidden;
  bool operator==(const CursorState&) const = default;
};

// The BIOS cursor on a screen of `rows` rows: hidden by its shape or when it stands off the
// screen.
CursorState CursorStateFor(const CursorInfo& cursor, int rows);

class Presenter {
 public:
  // Sends the display what changed since its last frame. now_ms is SteadyMs() time; it only
  // matters for a display with a frame interval, which gets no frame within the interval after
  // the last one unless force is set (a program that waits for input must see what it drew).
  // Nothing is sent, and no frame counted, when nothing changed.
  void Present(Display& display, const VideoMemory& memory, const CursorState& cursor,
               uint64_t now_ms, bool force);
  // Whether a frame now (SteadyMs() time) would fall within the frame interval after the last
  // one, so that an unforced Present sends nothing.
  bool HoldsFrame(uint32_t interval_ms, uint64_t now_ms) const {
    return interval_ms > 0 && framed_ && now_ms - last_frame_ms_ < interval_ms;
  }
  // Forgets the display: the next frame tells it the screen and sends every cell.
  void Reset();

 private:
  ScreenDiff diff_;
  bool started_ = false;  // the display knows the screen (SetScreen was sent)
  int rows_ = 0;
  bool monochrome_ = false;
  uint64_t generation_ = 0;  // of the video memory at the last frame
  CursorState cursor_{};
  bool framed_ = false;
  uint64_t last_frame_ms_ = 0;
};

}  // namespace pc
