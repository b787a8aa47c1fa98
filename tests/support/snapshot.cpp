/*
 * Copies the video memory and cursor into a plain value, so later changes to the machine do not
 * alter a Snapshot. Of fills it; the text methods then read only the copy.
 */
#include "tests/support/snapshot.h"

#include "platform/cp437.h"

namespace zamtest {

Snapshot Snapshot::Of(const pc::Pc& machine) {
  Snapshot s;
  const pc::VideoMemory& mem = machine.video_memory();
  s.rows = mem.rows();
  s.cols = mem.cols();
  s.cells.resize(static_cast<size_t>(s.rows) * s.cols * 2);
  for (int row = 0; row < s.rows; ++row) {
    for (int col = 0; col < s.cols; ++col) {
      // With 80 columns, row 1, column 2 puts the character at byte 164 and its attribute at 165.
      s.cells[(row * s.cols + col) * 2] = mem.Char(row, col);
      s.cells[(row * s.cols + col) * 2 + 1] = mem.Attr(row, col);
    }
  }
  s.cursor_hidden = machine.video().CursorHidden();
  s.cursor_row = machine.video().GetCursor().row;
  s.cursor_col = machine.video().GetCursor().col;
  return s;
}

std::string Snapshot::At(int row, int col, int count) const {
  std::string text;
  for (int c = col; c < col + count && c < cols; ++c) text += static_cast<char>(Char(row, c));
  return text;
}

std::string Snapshot::Row(int row) const {
  std::string out;
  // A glyph may take several bytes, so an index into the result is not a column.
  for (int col = 0; col < cols; ++col) pc::AppendCp437Utf8(out, Char(row, col));
  return out;
}

std::string Snapshot::Text() const {
  std::string out;
  for (int row = 0; row < rows; ++row) out += Row(row) + "\n";
  return out;
}

}  // namespace zamtest
