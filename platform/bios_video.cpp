/*
 * Carries out the video BIOS services on a text screen whose cells and row count live in
 * VideoMemory, while the mode and cursor are kept here. Int10 unpacks the registers and calls the
 * same methods that other code can call directly. Methods that change the screen or cursor finish
 * with mem_.Touch(). Cell access uses the cursor position unchecked, so whatever moves the cursor
 * or changes the rows has to leave it on the screen.
 */
#include "platform/bios_video.h"

#include <algorithm>

#include "platform/pc.h"

namespace pc {

namespace {
constexpr uint16_t kColorCursor = 0x0607;
constexpr uint16_t kMonoCursor = 0x0B0C;
// The BIOS beep of teletype BEL: 1193180 Hz / 1331 on the timer, kept short.
constexpr uint32_t kBellHz = 896;
constexpr uint32_t kBellMs = 100;
}  // namespace

BiosVideo::BiosVideo(VideoMemory& mem, Pc* machine) : mem_(mem), machine_(machine) {
  mode_ = mem_.adapter() == VideoAdapter::Mono ? 7 : 3;
  cursor_.shape = mem_.adapter() == VideoAdapter::Mono ? kMonoCursor : kColorCursor;
}

void BiosVideo::SetMode(uint8_t mode) {
  // Bit 7 asks to keep the video memory as it is.
  const bool keep_memory = (mode & 0x80) != 0;
  // Mode 0x83 is thus mode 3 with the memory kept.
  uint8_t wanted = mode & 0x7F;
  const bool mono = mem_.adapter() == VideoAdapter::Mono;
  if (mono) {
    // The monochrome adapter has one text mode: asking for colour text still gives mode 7.
    if (wanted == 2 || wanted == 3) wanted = 7;
    // Returns before anything is changed, so a refused mode leaves rows, cells and cursor alone.
    if (wanted != 7) return;
  } else if (wanted != 2 && wanted != 3) {
    return;  // graphics, 40-column and monochrome modes are not on this machine
  }
  mode_ = wanted;
  SetRows(25);
  if (!keep_memory) {
    uint8_t* p = mem_.data();
    // Clears the whole segment, not just the 25 rows shown, to spaces with attribute 0x07; each
    // cell is a character byte followed by its attribute.
    for (size_t i = 0; i < VideoMemory::kSegmentBytes; i += 2) {
      p[i] = 0x20;
      p[i + 1] = 0x07;
    }
  }
  // The cursor goes back to the top left even when the memory is kept.
  cursor_ = CursorInfo{};
  cursor_.shape = mono ? kMonoCursor : kColorCursor;
  mem_.Touch();
}

void BiosVideo::LoadFont8x8() {
  switch (mem_.adapter()) {
    case VideoAdapter::Vga:
      SetRows(50);
      break;
    case VideoAdapter::Ega:
      SetRows(43);
      break;
    case VideoAdapter::Mono:
      return;
  }
  cursor_.shape = 0x0607;
  // Has to follow SetRows, because the limit is the new row count.
  cursor_.row = std::min(cursor_.row, mem_.rows() - 1);
  mem_.Touch();
}

void BiosVideo::SetRows(int rows) {
  mem_.set_rows(rows);
  if (machine_ != nullptr) machine_->mouse().set_screen_rows(rows);
}

void BiosVideo::SetCursorShape(uint16_t shape) {
  cursor_.shape = shape;
  mem_.Touch();
}

void BiosVideo::SetCursorPos(int row, int col) {
  // A position off the screen hides the cursor on real hardware; keep it on the screen so the
  // next character output lands in video memory.
  cursor_.row = std::clamp(row, 0, mem_.rows() - 1);
  cursor_.col = std::clamp(col, 0, mem_.cols() - 1);
  mem_.Touch();
}

namespace {
// A rectangle of cells with all four edges included, so top == bottom is one row.
struct Rect {
  int top, left, bottom, right;
  bool empty() const { return top > bottom || left > right; }
};

// A rectangle wholly off the screen comes out empty: rows 30 to 40 on a 25-row screen become 30 to
// 24.
Rect Clamp(const VideoMemory& mem, int top, int left, int bottom, int right) {
  return Rect{std::max(top, 0), std::max(left, 0), std::min(bottom, mem.rows() - 1),
              std::min(right, mem.cols() - 1)};
}

void CopyRow(VideoMemory& mem, int from, int to, const Rect& r) {
  for (int c = r.left; c <= r.right; ++c) mem.Set(to, c, mem.Char(from, c), mem.Attr(from, c));
}

void BlankRow(VideoMemory& mem, int row, const Rect& r, uint8_t attr) {
  for (int c = r.left; c <= r.right; ++c) mem.Set(row, c, 0x20, attr);
}
}  // namespace

void BiosVideo::ScrollUp(int lines, uint8_t attr, int top, int left, int bottom, int right) {
  const Rect r = Clamp(mem_, top, left, bottom, right);
  if (r.empty() || lines < 0) return;
  const int height = r.bottom - r.top + 1;
  // Zero lines and more lines than the rectangle has both clear it: the copy loop then does
  // nothing and the blanking covers all rows.
  if (lines == 0 || lines > height) lines = height;
  // Runs from the top down so that each row is read before it is overwritten. Scrolling rows 0 to
  // 24 by 1 copies 1 to 0 up to 24 to 23, then blanks 24.
  for (int row = r.top; row + lines <= r.bottom; ++row) CopyRow(mem_, row + lines, row, r);
  for (int row = r.bottom - lines + 1; row <= r.bottom; ++row) BlankRow(mem_, row, r, attr);
  mem_.Touch();
}

void BiosVideo::ScrollDown(int lines, uint8_t attr, int top, int left, int bottom, int right) {
  const Rect r = Clamp(mem_, top, left, bottom, right);
  if (r.empty() || lines < 0) return;
  const int height = r.bottom - r.top + 1;
  if (lines == 0 || lines > height) lines = height;
  // Runs from the bottom up, the reverse of ScrollUp, for the same reason: the source rows lie
  // above their targets.
  for (int row = r.bottom; row - lines >= r.top; --row) CopyRow(mem_, row - lines, row, r);
  for (int row = r.top; row < r.top + lines; ++row) BlankRow(mem_, row, r, attr);
  mem_.Touch();
}

// The attribute is the high byte, as AX returns it: 'A' with attribute 0x07 gives 0x0741.
uint16_t BiosVideo::ReadCharAttr() const {
  return static_cast<uint16_t>((mem_.Attr(cursor_.row, cursor_.col) << 8) |
                               mem_.Char(cursor_.row, cursor_.col));
}

void BiosVideo::WriteCharAttr(uint8_t ch, uint8_t attr, int count) {
  // The cells follow on across rows and stop at the end of the screen.
  int cell = cursor_.row * mem_.cols() + cursor_.col;
  // At row 24, column 78 of a 25 x 80 screen the first cell is 1998 and the end 2000, so a count
  // of 5 writes two cells.
  const int end = mem_.rows() * mem_.cols();
  for (int i = 0; i < count && cell < end; ++i, ++cell) {
    mem_.Set(cell / mem_.cols(), cell % mem_.cols(), ch, attr);
  }
  mem_.Touch();
}

void BiosVideo::WriteChar(uint8_t ch, int count) {
  int cell = cursor_.row * mem_.cols() + cursor_.col;
  const int end = mem_.rows() * mem_.cols();
  for (int i = 0; i < count && cell < end; ++i, ++cell) {
    const int row = cell / mem_.cols();
    const int col = cell % mem_.cols();
    // Each cell keeps its own attribute, not the one at the cursor.
    mem_.Set(row, col, ch, mem_.Attr(row, col));
  }
  mem_.Touch();
}

// BEL, BS and CR return at once since they cannot move the cursor down; LF and printed characters
// go on to the scroll check.
void BiosVideo::Teletype(uint8_t ch) {
  switch (ch) {
    case 0x07:
      if (machine_ != nullptr) machine_->speaker().Beep(kBellHz, kBellMs);
      return;
    case 0x08:
      // At column 0 the cursor stays; it does not go back to the row above.
      if (cursor_.col > 0) --cursor_.col;
      mem_.Touch();
      return;
    case 0x0D:
      cursor_.col = 0;
      mem_.Touch();
      return;
    case 0x0A:
      ++cursor_.row;
      break;
    default:
      mem_.Set(cursor_.row, cursor_.col, ch, mem_.Attr(cursor_.row, cursor_.col));
      // Wraps right after the last column is written, not at the next character, so the cursor is
      // on a real cell when the next one arrives.
      if (++cursor_.col >= mem_.cols()) {
        cursor_.col = 0;
        ++cursor_.row;
      }
      break;
  }
  if (cursor_.row >= mem_.rows()) {
    // Put back on the screen before the attribute is read, as the row below the last has no cell
    // to read.
    cursor_.row = mem_.rows() - 1;
    // The new bottom line takes the attribute found under the cursor.
    const uint8_t attr = mem_.Attr(cursor_.row, cursor_.col);
    ScrollUp(1, attr, 0, 0, mem_.rows() - 1, mem_.cols() - 1);
  }
  mem_.Touch();
}

// Results go back into r; a function not listed leaves the registers as they were.
void BiosVideo::Int10(Registers& r) {
  switch (r.ah()) {
    case 0x00:
      SetMode(r.al());
      break;
    case 0x01:
      SetCursorShape(r.cx);
      break;
    case 0x02:
      SetCursorPos(r.dh(), r.dl());
      break;
    case 0x03:
      r.cx = cursor_.shape;
      r.set_dh(static_cast<uint8_t>(cursor_.row));
      r.set_dl(static_cast<uint8_t>(cursor_.col));
      break;
    case 0x06:
      // AL holds the lines, BH the attribute, CH/CL the top left corner and DH/DL the bottom
      // right.
      ScrollUp(r.al(), r.bh(), r.ch(), r.cl(), r.dh(), r.dl());
      break;
    case 0x07:
      ScrollDown(r.al(), r.bh(), r.ch(), r.cl(), r.dh(), r.dl());
      break;
    case 0x08:
      r.ax = ReadCharAttr();
      break;
    case 0x09:
      WriteCharAttr(r.al(), r.bl(), r.cx);
      break;
    case 0x0A:
      WriteChar(r.al(), r.cx);
      break;
    case 0x0E:
      Teletype(r.al());
      break;
    case 0x0F:
      r.set_al(mode_);
      r.set_ah(static_cast<uint8_t>(mem_.cols()));
      r.set_bh(0);
      break;
    case 0x11:
      if (r.al() == 0x12) {
        LoadFont8x8();
      } else if (r.al() == 0x11 || r.al() == 0x14) {
        // The 8x14 / 8x16 fonts: back to 25 rows.
        if (mem_.adapter() != VideoAdapter::Mono) {
          SetRows(25);
          // Row 24 is the last of the 25 just set; a cursor further down would be off the screen.
          cursor_.row = std::min(cursor_.row, 24);
          mem_.Touch();
        }
      } else if (r.al() == 0x30) {
        // Font information: rows - 1 in DL, character height in CX.
        r.set_dl(static_cast<uint8_t>(mem_.rows() - 1));
        // A VGA with 50 rows reports 49 in DL and 8 in CX; with 25 rows it reports 24 and 16, and
        // the other adapters 14.
        r.cx = mem_.rows() == 25 ? (mem_.adapter() == VideoAdapter::Vga ? 16 : 14) : 8;
      }
      break;
    case 0x12:
      if (r.bl() == 0x10 && mem_.adapter() != VideoAdapter::Mono) {
        r.set_bh(0);     // colour
        r.set_bl(0x03);  // 256 KB on the adapter
        r.cx = 0x0009;
      }
      break;
    case 0x1A:
      if (r.al() == 0x00 && mem_.adapter() == VideoAdapter::Vga) {
        // AL = 1Ah tells the caller that the function exists; on the other adapters AL stays 0.
        r.set_al(0x1A);
        r.bx = 0x0008;  // VGA with a colour display
      }
      break;
    default:
      break;
  }
}

}  // namespace pc
