/*
 * Reads the screen back as strings: UTF-8 text, raw character bytes or attributes in hex. A row
 * off the screen gives an empty string.
 */
#include <cstdio>

#include "platform/cp437.h"
#include "platform/headless.h"
#include "platform/pc.h"

namespace pc {

std::string ScreenRow(const Pc& machine, int row) {
  const VideoMemory& mem = machine.video_memory();
  std::string out;
  if (row < 0 || row >= mem.rows()) return out;
  // One cell may become several bytes, so a string index is not a column.
  for (int col = 0; col < mem.cols(); ++col) AppendCp437Utf8(out, mem.Char(row, col));
  return out;
}

std::string ScreenText(const Pc& machine) {
  std::string out;
  for (int row = 0; row < machine.video_memory().rows(); ++row) {
    out += ScreenRow(machine, row);
    out += '\n';
  }
  return out;
}

std::string ScreenBytes(const Pc& machine, int row, int col, int count) {
  const VideoMemory& mem = machine.video_memory();
  std::string out;
  if (row < 0 || row >= mem.rows()) return out;
  // Clipping at the left edge shortens the result: col -2 with count 5 yields columns 0 to 2.
  for (int c = col < 0 ? 0 : col; c < col + count && c < mem.cols(); ++c) {
    out.push_back(static_cast<char>(mem.Char(row, c)));
  }
  return out;
}

std::string AttrRow(const Pc& machine, int row) {
  const VideoMemory& mem = machine.video_memory();
  std::string out;
  if (row < 0 || row >= mem.rows()) return out;
  // Two hex digits and the terminator.
  char hex[3];
  for (int col = 0; col < mem.cols(); ++col) {
    std::snprintf(hex, sizeof hex, "%02X", mem.Attr(row, col));
    out += hex;
  }
  return out;
}

}  // namespace pc
