#include "zamutil/copy_common.h"

#include <algorithm>

#include "zamutil/driver_calls.h"
#include "zamutil/items.h"

namespace zamutil {

Destination ChooseDestination(Session& s, const DestinationLayout& layout) {
  Console& con = s.con;
  con.Cursor(CursorShape::kNormal);
  uint8_t channel = 0;
  int target_row = layout.target_row_one_adapter;
  if (s.adapter_count != 1) {
    con.TextAt(layout.channel_row, layout.channel_col, "   Input Desired Host Adapter Channel : ");
    const std::optional<uint32_t> value = con.ReadDigits(1);
    if (!value) return {Choice::kEscape, 0};
    if (*value >= s.adapter_count) {
      con.TextAt(layout.range_row, layout.range_col, "   VALUE OUT OF RANGE.");
      con.Pause();
      return {Choice::kOutOfRange, 0};
    }
    channel = static_cast<uint8_t>(*value);
    target_row = layout.target_row_more_adapters;
  }
  con.TextAt(target_row, layout.target_col, "   Input Target ID (0-7) : ");
  const std::optional<uint32_t> target = con.ReadDigits(1);
  if (!target) return {Choice::kEscape, 0};
  if (*target >= 8) {
    con.TextAt(layout.range_row, layout.range_col, "   VALUE OUT OF RANGE.");
    con.Pause();
    return {Choice::kOutOfRange, 0};
  }
  return {Choice::kChosen, Session::UnitAddress(channel, static_cast<uint8_t>(*target))};
}

uint32_t StepBlocks(uint16_t block_size) {
  if (block_size == 0) return 128;
  return std::min<uint32_t>(128, static_cast<uint32_t>(kBufferBytes / block_size));
}

uint8_t TransferBlocks(Session& s, uint8_t source, uint32_t from, uint8_t destination, uint32_t to,
                       uint32_t count, uint16_t block_size) {
  const uint8_t read_error = ReadBufferBlocks(s.pc, source, s.buffer, block_size, count, from);
  if (read_error != 0) return read_error;
  return WriteBufferBlocks(s.pc, destination, s.buffer, block_size, count, to);
}

void CopyDriveOrPartition(Session& s) {
  Console& con = s.con;
  for (;;) {
    con.Clear(Region::kWork);
    con.Clear(Region::kMessages);
    con.Cursor(CursorShape::kHidden);
    con.TextAt(6, 25, "Copy (D)rive or (P)artition?");
    for (;;) {
      const uint8_t sc = ScanOf(con.ReadKey());
      if (sc == scan::kEsc) return;
      if (sc == scan::kD) {
        if (CopyDrive(s)) return;
        break;
      }
      if (sc == scan::kP) {
        if (CopyPartition(s)) return;
        break;
      }
    }
  }
}

}  // namespace zamutil
