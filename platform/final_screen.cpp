/*
 * Turns screen cells into text row by row in a caller's buffer, carrying blank rows as a count
 * until a later row with text needs them; the string version lends the same code a full-size
 * buffer.
 */
#include "platform/final_screen.h"

#include "platform/cp437.h"

namespace pc {

size_t RenderFinalScreen(const VideoMemory& screen, char* out, size_t capacity) {
  size_t length = 0;
  size_t blank_rows = 0;  // blank rows seen since the last row written
  const int rows = screen.rows() < VideoMemory::kMaxRows ? screen.rows() : VideoMemory::kMaxRows;
  for (int row = 0; row < rows; ++row) {
    int last = screen.cols() - 1;
    while (last >= 0 && (screen.Char(row, last) == ' ' || screen.Char(row, last) == 0)) --last;
    if (last < 0) {
      ++blank_rows;
      continue;
    }
    char line[VideoMemory::kCols * 3 + 1];
    size_t line_length = 0;
    for (int col = 0; col <= last; ++col) {
      line_length += EncodeCp437Utf8(screen.Char(row, col), line + line_length);
    }
    line[line_length++] = '\n';
    // The pending blank rows must fit too: with 2 of them, a 6-byte line needs 8 bytes free, or
    // none of it is written.
    if (length + blank_rows + line_length > capacity) break;
    for (; blank_rows > 0; --blank_rows) out[length++] = '\n';
    for (size_t i = 0; i < line_length; ++i) out[length++] = line[i];
  }
  return length;
}

std::string FinalScreen(const VideoMemory& screen) {
  std::string text(kFinalScreenBytes, '\0');
  // The argument is evaluated first, so the text is cut only after it is filled.
  text.resize(RenderFinalScreen(screen, text.data(), text.size()));
  return text;
}

}  // namespace pc
