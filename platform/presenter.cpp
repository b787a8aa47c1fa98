/*
 * Brings a display up to date with video memory. Present first decides whether a frame is due,
 * then asks ScreenDiff for the changed column range of each row, sends those cells and the cursor,
 * and flushes once at the end. The generation and cursor kept from the last frame let an unchanged
 * screen return before any cell is compared.
 */
#include "platform/presenter.h"

#include <cstring>

namespace pc {
namespace {

constexpr int kBytesPerRow = VideoMemory::kCols * 2;

}  // namespace

std::vector<RowChange> ScreenDiff::Changes(const VideoMemory& memory) {
  const int rows = memory.rows();
  const uint8_t* cells = memory.data();
  const size_t bytes = static_cast<size_t>(rows) * kBytesPerRow;
  std::vector<RowChange> changes;
  // The copy has the size of the old row count, so a new count must replace it before rows are
  // compared.
  if (!valid_ || rows != rows_) {
    sent_.assign(cells, cells + bytes);
    rows_ = rows;
    valid_ = true;
    changes.reserve(rows);
    for (int row = 0; row < rows; ++row) changes.push_back({row, 0, VideoMemory::kCols - 1});
    return changes;
  }
  for (int row = 0; row < rows; ++row) {
    const uint8_t* now = cells + static_cast<size_t>(row) * kBytesPerRow;
    uint8_t* sent = sent_.data() + static_cast<size_t>(row) * kBytesPerRow;
    if (std::memcmp(now, sent, kBytesPerRow) == 0) continue;
    // Neither scan needs a bounds check, because memcmp has just found a difference. If only
    // columns 5 and 9 differ, the range is 5 to 9 and the unchanged cells between them are sent
    // too.
    int first = 0;
    while (now[first * 2] == sent[first * 2] && now[first * 2 + 1] == sent[first * 2 + 1]) ++first;
    int last = VideoMemory::kCols - 1;
    while (now[last * 2] == sent[last * 2] && now[last * 2 + 1] == sent[last * 2 + 1]) --last;
    std::memcpy(sent + first * 2, now + first * 2, static_cast<size_t>(last - first + 1) * 2);
    changes.push_back({row, first, last});
  }
  return changes;
}

CursorLook CursorLookForShape(uint16_t shape) {
  // For example, 0007h gives start 0 and end 7, a block; 2000h is hidden by its bit 5.
  const int start = (shape >> 8) & 0x1F;
  const int end = shape & 0x1F;
  // Start-line bits 5-6 = 01 hide the cursor; so does a start below the end line (as on VGA).
  if (((shape >> 8) & 0x60) == 0x20 || start > end) return CursorLook::Hidden;
  // Two lines or fewer are the underline cursor (0607h, 0B0Ch); taller shapes are blocks.
  return end - start >= 2 ? CursorLook::Block : CursorLook::Underline;
}

CursorState CursorStateFor(const CursorInfo& cursor, int rows) {
  CursorState state{cursor.row, cursor.col, CursorLookForShape(cursor.shape)};
  if (cursor.row < 0 || cursor.row >= rows || cursor.col < 0 || cursor.col >= VideoMemory::kCols) {
    state.look = CursorLook::Hidden;
  }
  return state;
}

void Presenter::Present(Display& display, const VideoMemory& memory, const CursorState& cursor,
                        uint64_t now_ms, bool force) {
  // Returns before any state is updated, so a later call still finds the held changes.
  if (!force && HoldsFrame(display.FrameIntervalMs(), now_ms)) return;
  const int rows = memory.rows();
  const bool monochrome = memory.adapter() == VideoAdapter::Mono;
  const bool new_screen = !started_ || rows != rows_ || monochrome != monochrome_;
  const bool lost = display.TakeLost();
  if (!new_screen && !lost && memory.generation() == generation_ && cursor == cursor_) return;

  if (new_screen) {
    display.SetScreen(rows, monochrome);
    started_ = true;
    rows_ = rows;
    monochrome_ = monochrome;
  }
  if (new_screen || lost) diff_.Invalidate();
  generation_ = memory.generation();
  const std::vector<RowChange> changes = diff_.Changes(memory);
  for (const RowChange& change : changes) {
    display.WriteCells(change.row, change.first_col,
                       memory.data() + VideoMemory::Offset(change.row, change.first_col),
                       change.last_col - change.first_col + 1);
  }
  const bool cursor_changed = new_screen || lost || cursor != cursor_;
  if (cursor_changed) {
    display.SetCursor(cursor.row, cursor.col, cursor.look);
    cursor_ = cursor;
  }
  // The generation can move while the cells stay equal; such a call doesn't restart the frame
  // interval.
  if (changes.empty() && !cursor_changed) return;
  display.Flush();
  framed_ = true;
  last_frame_ms_ = now_ms;
}

void Presenter::Reset() {
  diff_.Invalidate();
  started_ = false;
  framed_ = false;
  cursor_ = CursorState{};
}

}  // namespace pc
