// Main-menu item 2: the current unit's partition table, eleven lines a page, and the free space
// behind the last partition.
#include <algorithm>
#include <string>

#include "drive/partition.h"
#include "zamutil/driver_calls.h"
#include "zamutil/figures.h"
#include "zamutil/items.h"

namespace zamutil {

namespace {

// Blocks 0 to 30: the table and the descriptions of slots 1 to 30.
constexpr uint32_t kBlocksRead = 31;

// The first block at column 60 and the end block at column 70. Groups of 32 bits give figures of
// up to 11 digits: a figure that would not fit its field moves left (the end block ends at column
// 79 at the latest, the first block one blank before it), into the blanks behind the Span flag.
// They are written into the cells, as teletype output at column 79 would wrap onto the next line.
void WriteBlockFigures(Console& con, int row, uint64_t first, uint64_t end) {
  const std::string first_text = std::to_string(first);
  const std::string end_text = std::to_string(end);
  const int end_col = std::min(70, 80 - static_cast<int>(end_text.size()));
  const int first_col = std::min(60, end_col - 1 - static_cast<int>(first_text.size()));
  con.PrintTextAt(row, first_col, first_text, kNormalAttr);
  con.PrintTextAt(row, end_col, end_text, kNormalAttr);
}

void WritePartitionLine(Session& s, int n, const drive::PartitionEntry& e,
                        std::span<const uint8_t> description) {
  Console& con = s.con;
  if (n < 10) con.PrintText(" ");
  con.PrintNumber(static_cast<uint32_t>(n));
  con.Blanks(4);
  // The description comes from the unit: a stray CR or LF in it cannot move the listing.
  con.PrintBytes(description);
  if (e.kind == 0xFF) con.PrintText("(Spanned from previous unit)");
  const int row = s.pc.video().GetCursor().row;
  if (e.kind == 3) {
    con.SetCursor(row, 10);
    con.PrintText("+");
  }
  con.SetCursor(row, 41);
  con.PrintText(e.boot() ? "Y" : "N");
  con.Blanks(6);
  con.PrintText(e.active() ? "Y" : "N");
  con.Blanks(6);
  con.PrintText(e.spans_to_next() ? "Y" : "N");
  WriteBlockFigures(con, row, e.first_block(), e.end_block());
  con.SetCursor(row, 0);
  con.CrLf();
}

}  // namespace

void ShowPartitions(Session& s) {
  Console& con = s.con;
  s.partition_count = CountPartitions(s, s.unit).count;
  con.Clear(Region::kWork);
  con.Clear(Region::kMessages);
  if (s.block_size != kTableBlockSize) {
    // The table format counts 512-byte blocks; on other units its figures would be wrong.
    con.TextAt(8, 14, "Partition Tables Need a Unit with 512 Byte Blocks.");
    con.WaitForEsc();
    return;
  }
  if (s.partition_count == 0) {
    con.SetCursor(8, 24);
    con.PrintText("Not initialized by ZAM setup or\r\n\n");
    con.Blanks(24);
    con.PrintText("No Partitions Exist on This Unit\r\n");
    con.WaitForEsc();
    return;
  }
  con.PrintTextAt(5, 26, "Partition Table Information", s.colours.title);
  con.PrintTextAt(7, 1, "Num.  System         Name     Size    Boot  Active  Span    Start     End",
                  kHeadingAttr);
  con.SetCursor(8, 0);
  con.Rule(80, kRuleAttr);
  con.SetCursor(9, 0);

  // Block 0 is in the buffer from the count; the descriptions are cleared first so that blocks the
  // read does not deliver show empty, not as what an earlier function left there.
  std::fill(s.buffer.begin() + kTableBlockSize, s.buffer.begin() + kBlocksRead * kTableBlockSize,
            uint8_t{0});
  static_cast<void>(ReadBufferBlocks(s.pc, s.unit, s.buffer, kTableBlockSize, kBlocksRead, 0));
  const drive::PartitionTable table =
      drive::ReadPartitionTable(s.buffer.data(), kTableBlockSize, drive::TableEnd::kKindByteZero);
  const int count = std::min<int>(s.partition_count, table.count());
  if (count == 0) {  // block 0 changed between the two reads
    con.WaitForEsc();
    return;
  }
  for (int n = 1; n <= count; ++n) {
    // Slot 31's description lies past the blocks read: it is shown empty, never from whatever the
    // buffer held before.
    std::span<const uint8_t> description;
    if (static_cast<uint32_t>(n) < kBlocksRead) {
      description =
          s.buffer.subspan(static_cast<size_t>(n) * kTableBlockSize, drive::kDescriptionBytes);
    }
    WritePartitionLine(s, n, table.entries[static_cast<size_t>(n - 1)], description);
    if (n == 11 || n == 23) {
      if (con.WaitForKeyOrEsc()) return;
      con.Clear(Region::kFrom9);
      con.Clear(Region::kMessages);
      con.SetCursor(9, 0);
    }
  }
  con.CrLf();
  con.Blanks(27);
  con.PrintNumber(FreeMegabytes(s.last_block, table.entries.back().end, s.block_size));
  con.PrintText(" MB Free on this Drive");
  con.WaitForEsc();
}

}  // namespace zamutil
