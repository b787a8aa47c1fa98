#include "tools/screenshot/screen_capture.h"

#include "platform/cp437.h"
#include "platform/pc.h"

namespace shots {

ScreenCapture ScreenCapture::Of(const pc::Pc& machine) {
  const pc::VideoMemory& mem = machine.video_memory();
  ScreenCapture shot;
  shot.rows = mem.rows();
  shot.cols = mem.cols();
  shot.cells.assign(mem.data(), mem.data() + static_cast<size_t>(shot.rows) * shot.cols * 2);
  shot.monochrome = mem.adapter() == pc::VideoAdapter::Mono;
  const pc::CursorInfo cursor = machine.video().GetCursor();
  shot.cursor_row = cursor.row;
  shot.cursor_col = cursor.col;
  shot.cursor_shape = cursor.shape;
  return shot;
}

ScreenCapture ScreenCapture::Blank(int rows, int cols, uint8_t attr) {
  ScreenCapture shot;
  shot.rows = rows;
  shot.cols = cols;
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
    line.erase(line.find_last_not_of(' ') + 1);
    out += line;
    out += '\n';
  }
  return out;
}

}  // namespace shots
