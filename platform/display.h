// What shows the machine's screen to a person or a test: it receives runs of cells and the
// cursor, and shows them at a flush. It keeps no view of the machine: the presenter
// (platform/presenter.h) decides what to send and when, so a display only draws cells.
#pragma once
#include <cstdint>

namespace pc {

// The cursor as a display draws it.
enum class CursorLook { Hidden, Underline, Block };

class Display {
 public:
  virtual ~Display() = default;

  // Frames go out at most once in this many milliseconds (0: every change, as tests need).
  virtual uint32_t FrameIntervalMs() const { return 0; }
  // The screen to show: `rows` rows (25, 43 or 50) of VideoMemory::kCols cells, with the
  // attributes of the monochrome adapter or of a colour one. Sent before the first cells and
  // whenever either changes; every cell follows.
  virtual void SetScreen(int rows, bool monochrome) = 0;
  // Answers once whether what was sent no longer shows (a terminal resized, or given back and
  // taken again); every cell and the cursor are then sent again. Asked at the start of a frame.
  virtual bool TakeLost() { return false; }
  // count cells from (row, col) on, each a code page 437 character byte and an attribute
  // byte, as video memory holds them. row < rows, col + count <= kCols.
  virtual void WriteCells(int row, int col, const uint8_t* cells, int count) = 0;
  // The cursor's cell and look; sent when either changed and after SetScreen or a loss.
  virtual void SetCursor(int row, int col, CursorLook look) = 0;
  // Shows what was written since the last flush.
  virtual void Flush() = 0;
  // A tone on the speaker (a terminal rings its bell, when the configuration allows).
  virtual void Bell(uint32_t /*frequency_hz*/, uint32_t /*duration_ms*/) {}
};

}  // namespace pc
