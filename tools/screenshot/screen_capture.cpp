/*
 * Fills captures from live video memory, from a headless display or with blanks, and turns one
 * into text. Each source yields the same row-by-row pairs of character and attribute, so what
 * reads a capture need not know where it came from.
 */
#include "tools/screenshot/screen_capture.h"

#include "platform/cp437.h"
#include "platform/headless.h"
#include "platform/pc.h"
#include "platform/presenter.h"

namespace shots {

ScreenCapture ScreenCapture::Of(const pc::Pc& machine) {
  const pc::VideoMemory& mem = machine.video_memory();
  ScreenCapture shot;
  shot.rows = mem.rows();
  shot.cols = mem.cols();
  // Two bytes per cell, so 25 rows of 80 take 4000 bytes. They are copied, and what the program
  // draws later leaves the capture alone.
  shot.cells.assign(mem.data(), mem.data() + static_cast<size_t>(shot.rows) * shot.cols * 2);
  shot.monochrome = mem.adapter() == pc::VideoAdapter::Mono;
  const pc::CursorState cursor = pc::CursorStateFor(machine.video().GetCursor(), shot.rows);
  shot.cursor_row = cursor.row;
  shot.cursor_col = cursor.col;
  shot.cursor = cursor.look;
  return shot;
}

ScreenCapture ScreenCapture::Shown(const pc::HeadlessFrontEnd& display, bool monochrome) {
  ScreenCapture shot;
  shot.rows = display.shown_rows();
  shot.cols = pc::VideoMemory::kCols;
  shot.cells = display.shown_cells();
  shot.monochrome = monochrome;
  shot.cursor_row = display.cursor_row();
  shot.cursor_col = display.cursor_col();
  shot.cursor = display.cursor_look();
  return shot;
}

ScreenCapture ScreenCapture::Blank(int rows, int cols, uint8_t attr) {
  ScreenCapture shot;
  shot.rows = rows;
  shot.cols = cols;
  // Set writes by index and does not grow the vector, so the cells must exist first.
  shot.cells.resize(static_cast<size_t>(rows) * static_cast<size_t>(cols) * 2);
  for (int row = 0; row < rows; ++row) {
    for (int col = 0; col < cols; ++col) shot.Set(row, col, ' ', attr);
  }
  return shot;
}

std::string ScreenCapture::Text() const {
  std::string out;
  for (int row = 0; row < rows; ++row) {
    std::string line;
    for (int col = 0; col < cols; ++col) pc::AppendCp437Utf8(line, Char(row, col));
    // In a row of blanks find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole line
    // is erased.
    line.erase(line.find_last_not_of(' ') + 1);
    out += line;
    out += '\n';
  }
  return out;
}

}  // namespace shots
