// Copy of one partition of the current unit over a partition of the same size on another (or the
// same) unit, or behind the destination's last partition with a new table entry.
#include <algorithm>

#include "drive/partition.h"
#include "zamutil/copy_common.h"
#include "zamutil/driver_calls.h"

namespace zamutil {

namespace {

constexpr uint32_t kCounterPerStep = 65;

// One partition as the copy needs it.
struct Extent {
  int number = 0;
  uint32_t first_block = 0;
  uint32_t end_block = 0;  // exclusive
  uint32_t size() const { return end_block - first_block; }
};

enum class Outcome { kDone, kFailed };

class PartitionCopy {
 public:
  explicit PartitionCopy(Session& s) : s_(s), con_(s.con) {}
  bool Run();

 private:
  // The destination unit and partition, then the copy; false when ESC asks for the source
  // again.
  bool CopyToDestination(const Extent& source);
  // A table entry read from block 0 of a unit; nullopt after a read failure was shown.
  std::optional<drive::PartitionEntry> ReadEntry(uint8_t unit, int slot);
  // Refuses parts of spanned partitions and entries that do not describe blocks of the unit.
  bool EntryUsable(const drive::PartitionEntry& e, uint32_t last_block, int row, int spanned_col);
  void ShowDescription(uint8_t unit, int number);
  Outcome CopyData(const Extent& source, uint8_t destination, uint32_t to, int to_number);
  Outcome UpdateEntry(const Extent& source, uint8_t destination, int slot);
  Outcome AddBehindLast(const Extent& source, uint8_t destination, uint8_t count,
                        uint32_t last_block);
  // The table of the destination changed under the copy (read again after the data moved).
  Outcome TableNotWritten() {
    con_.TextAt(20, 17, "ERROR - Destination Partition Table Changed, Not Written.");
    return Outcome::kFailed;
  }
  Outcome Failed(uint8_t error) {
    con_.CrLf();
    con_.ShowDriverError(error);
    return Outcome::kFailed;
  }

  Session& s_;
  Console& con_;
};

std::optional<drive::PartitionEntry> PartitionCopy::ReadEntry(uint8_t unit, int slot) {
  const uint8_t error = ReadBufferBlocks(s_.pc, unit, s_.buffer, kTableBlockSize, 1, 0);
  if (error != 0) {
    Failed(error);
    return std::nullopt;
  }
  if (slot < 1 || slot > drive::kMaxReadSlots) return drive::PartitionEntry{};
  return drive::DecodeEntry(s_.buffer.data() + static_cast<size_t>(slot - 1) * drive::kEntryBytes);
}

bool PartitionCopy::EntryUsable(const drive::PartitionEntry& e, uint32_t last_block, int row,
                                int spanned_col) {
  if (e.is_continuation() || e.spans_to_next()) {
    con_.TextAt(row, spanned_col, "ERROR - part of spanned partition can't copy.");
    con_.WaitForEsc();
    return false;
  }
  // An entry from outside may be empty, reversed or reach past the unit: copying it would read or
  // write blocks that are not the partition's.
  if (!e.has_valid_range() || e.end_block() > static_cast<uint64_t>(last_block) + 1) {
    con_.TextAt(row, spanned_col, "ERROR - partition entry not valid can't copy.");
    con_.WaitForEsc();
    return false;
  }
  return true;
}

void PartitionCopy::ShowDescription(uint8_t unit, int number) {
  // An unreadable description shows empty, not as the block read before it, which the user would
  // confirm as this partition's.
  std::fill_n(s_.buffer.begin(), drive::kDescriptionBytes, uint8_t{0});
  static_cast<void>(
      ReadBufferBlocks(s_.pc, unit, s_.buffer, kTableBlockSize, 1, static_cast<uint32_t>(number)));
  con_.CrLf();
  con_.Blanks(25);
  con_.PrintBytes(s_.buffer.first(drive::kDescriptionBytes));
}

Outcome PartitionCopy::CopyData(const Extent& source, uint8_t destination, uint32_t to,
                                int to_number) {
  con_.Cursor(CursorShape::kHidden);
  const uint32_t full_steps = source.size() / 128;
  con_.TextAt(21, 26, "Total Megabytes copied: ");
  uint32_t counter = 0;
  s_.ZeroBuffer();
  // A destination that starts inside the source on the same unit is copied from the end backwards,
  // so that no step reads a block an earlier step has overwritten (as memmove does). The steps are
  // the same in both directions: full steps of 128 blocks from the start, then the remainder.
  const bool backwards = destination == s_.unit && to > source.first_block && to < source.end_block;
  const uint32_t steps = full_steps + (source.size() % 128 != 0 ? 1 : 0);
  for (uint32_t i = 0; i < steps; ++i) {
    const uint32_t offset = (backwards ? steps - 1 - i : i) * 128;
    const uint32_t count = std::min<uint32_t>(128, source.size() - offset);
    if (count == 128) {
      con_.SetCursor(21, 50);
      con_.PrintNumber(counter / 1024);
    }
    const uint8_t error = TransferBlocks(s_, s_.unit, source.first_block + offset, destination,
                                         to + offset, count, kTableBlockSize);
    if (error != 0) return Failed(error);
    if (count == 128) counter = (counter + kCounterPerStep) & 0xFFFFFF;
  }
  con_.SetCursor(21, 50);
  con_.PrintNumber(counter / 1024);
  const uint8_t error =
      TransferBlocks(s_, s_.unit, static_cast<uint32_t>(source.number), destination,
                     static_cast<uint32_t>(to_number), 1, kTableBlockSize);
  if (error != 0) return Failed(error);
  return Outcome::kDone;
}

Outcome PartitionCopy::UpdateEntry(const Extent& source, uint8_t destination, int slot) {
  const std::optional<drive::PartitionEntry> entry = ReadEntry(s_.unit, source.number);
  if (!entry) return Outcome::kFailed;
  const uint8_t read_error = ReadBufferBlocks(s_.pc, destination, s_.buffer, kTableBlockSize, 1, 0);
  if (read_error != 0) return Failed(read_error);
  if (drive::ReplaceEntry(s_.buffer.data(), kTableBlockSize, slot, *entry) !=
      drive::TableWrite::kOk) {
    return TableNotWritten();
  }
  const uint8_t write_error =
      WriteBufferBlocks(s_.pc, destination, s_.buffer, kTableBlockSize, 1, 0);
  if (write_error != 0) return Failed(write_error);
  return Outcome::kDone;
}

Outcome PartitionCopy::AddBehindLast(const Extent& source, uint8_t destination, uint8_t count,
                                     uint32_t last_block) {
  // A table from outside may already hold 31 entries; slot 31 and beyond are never written.
  if (count >= drive::kMaxWrittenSlots) {
    con_.TextAt(20, 17, "The Maximum Number of Partitions Already Exist");
    return Outcome::kFailed;
  }
  uint32_t new_start = drive::kFirstFreeGroup * drive::kBlocksPerGroup;
  if (count > 0) {
    const std::optional<drive::PartitionEntry> last = ReadEntry(destination, count);
    if (!last) return Outcome::kFailed;
    if (last->spans_to_next()) {
      con_.TextAt(20, 17, "Unable to copy to First Drive of a spanned pair");
      return Outcome::kFailed;
    }
    // A continuation entry (kind FFh) also ends where its end group says: the new partition goes
    // behind it like behind any other entry.
    new_start = static_cast<uint32_t>(std::min<uint64_t>(last->end_block(), UINT32_MAX));
  }
  const int number = count + 1;
  const uint64_t room = new_start < last_block ? last_block - new_start : 0;
  if (source.size() > room) {
    con_.TextAt(20, 17, "There is not enough room to add this partition.");
    con_.CrLf();
    con_.Blanks(27);
    con_.PrintNumber(room * s_.block_size / 1048576u);
    con_.PrintText(" MB Free on Destination");
    return Outcome::kFailed;
  }
  // A table from outside may be out of order or end inside the description blocks: the data goes
  // nowhere near block 0, a description block or another partition, checked before it moves.
  if (count > 0) {
    const uint8_t error = ReadBufferBlocks(s_.pc, destination, s_.buffer, kTableBlockSize, 1, 0);
    if (error != 0) return Failed(error);
    const drive::PartitionTable table = drive::ReadPartitionTable(s_.buffer.data(), kTableBlockSize,
                                                                  drive::TableEnd::kKindByteZero);
    drive::PartitionEntry wanted;
    wanted.kind = 1;
    wanted.start = source.first_block / drive::kBlocksPerGroup;
    wanted.end = source.end_block / drive::kBlocksPerGroup;
    if (drive::PlaceAppendedEntry(table, wanted, static_cast<uint64_t>(last_block) + 1, nullptr) !=
        drive::TableWrite::kOk) {
      con_.TextAt(20, 17, "ERROR - destination table not valid can't add.");
      return Outcome::kFailed;
    }
  }
  if (CopyData(source, destination, new_start, number) != Outcome::kDone) return Outcome::kFailed;

  const std::optional<drive::PartitionEntry> entry = ReadEntry(s_.unit, source.number);
  if (!entry) return Outcome::kFailed;
  // Without entries block 0 is built anew; otherwise the entry joins the table read again.
  drive::PartitionTable table;
  if (count > 0) {
    const uint8_t error = ReadBufferBlocks(s_.pc, destination, s_.buffer, kTableBlockSize, 1, 0);
    if (error != 0) return Failed(error);
    table = drive::ReadPartitionTable(s_.buffer.data(), kTableBlockSize,
                                      drive::TableEnd::kKindByteZero);
  }
  drive::PartitionEntry placed;
  if (drive::AppendEntry(s_.buffer.data(), kTableBlockSize, table, *entry,
                         static_cast<uint64_t>(last_block) + 1,
                         &placed) != drive::TableWrite::kOk ||
      placed.first_block() != new_start) {
    return TableNotWritten();
  }
  const uint8_t error = WriteBufferBlocks(s_.pc, destination, s_.buffer, kTableBlockSize, 1, 0);
  if (error != 0) return Failed(error);
  return Outcome::kDone;
}

bool PartitionCopy::CopyToDestination(const Extent& source) {
  const DestinationLayout layout{12, 18, 12, 13, 24, 14, 26};
  for (;;) {  // the destination unit
    con_.Clear(Region::kFrom10);
    con_.Clear(Region::kMessages);
    con_.PrintTextAt(10, 27, "Select Destination Drive", s_.colours.title);
    const Destination chosen = ChooseDestination(s_, layout);
    if (chosen.choice == Choice::kEscape) return false;
    if (chosen.choice == Choice::kOutOfRange) continue;
    const uint8_t destination = chosen.unit;
    const std::optional<CheckedUnit> checked = CheckUnit(s_, destination);
    if (!checked) {
      con_.TextAt(21, 26, "ERROR - Reading destination");
      con_.WaitForEsc();
      continue;
    }
    if (checked->block_size != kTableBlockSize) {
      con_.TextAt(21, 14, "Partition Copy Needs Units with 512 Byte Blocks.");
      con_.WaitForEsc();
      continue;
    }
    const PartitionCount table = CountPartitions(s_, destination);
    if (table.read_error != 0) {
      // An unreadable table is not an empty one: adding would build a new table over it.
      con_.TextAt(21, 26, "ERROR - Reading destination");
      con_.WaitForEsc();
      continue;
    }
    if (table.dos_signature) {
      con_.TextAt(14, 7,
                  "Destination may contain data from previous format - "
                  "Overwrite (Y/N) ");
      if (!con_.AskYesNo()) continue;
    }
    con_.Clear(Region::kRow14);
    con_.TextAt(14, 21, "Number of Partitions on Destination : ");
    con_.PrintNumber(table.count);

    for (;;) {  // the destination partition, or 0 to add one
      con_.TextAt(16, 21, "Input Destination Partition Number or");
      con_.TextAt(17, 21, "0 to Automatically add to Destination : ");
      const std::optional<uint32_t> value = con_.ReadDigits(2);
      if (!value) break;
      if (*value == 0) {
        con_.CrLf();
        con_.Blanks(21);
        con_.PrintText("Add to End of Destination Drive (Y/N) ");
        if (!con_.AskYesNo()) {
          con_.Clear(Region::kFrom16);
          con_.Clear(Region::kMessages);
          continue;
        }
        if (AddBehindLast(source, destination, table.count, checked->last_block) ==
            Outcome::kDone) {
          con_.TextAt(22, 26, "Copy completed - no errors.");
        }
        return true;
      }
      // Slot 31 can only come from outside; the copy never writes past slot 30.
      if (*value > std::min<uint32_t>(table.count, drive::kMaxWrittenSlots)) {
        con_.TextAt(18, 26, "   VALUE OUT OF RANGE.");
        con_.Pause();
        break;
      }
      const int number = static_cast<int>(*value);
      ShowDescription(destination, number);
      con_.TextAt(19, 29, "Input correct (Y/N) ");
      if (!con_.AskYesNo()) break;
      const std::optional<drive::PartitionEntry> entry = ReadEntry(destination, number);
      if (!entry) return true;
      if (!EntryUsable(*entry, checked->last_block, 21, 18)) break;
      // An entry from outside that starts on block 0 or a description block: the copy would
      // overwrite the table it is about to update.
      if (entry->start < drive::kFirstFreeGroup) {
        con_.TextAt(21, 17, "ERROR - partition overlaps the table can't copy.");
        con_.WaitForEsc();
        break;
      }
      const Extent target{number, static_cast<uint32_t>(entry->first_block()),
                          static_cast<uint32_t>(entry->end_block())};
      if (target.size() != source.size()) {
        con_.TextAt(21, 17, "ERROR - partitions are not same size can't copy.");
        con_.WaitForEsc();
        break;
      }
      con_.TextAt(19, 6,
                  "This will destroy ALL DATA on destination partition! "
                  "Continue (Y/N) ");
      if (!con_.AskYesNo()) break;
      if (CopyData(source, destination, target.first_block, number) == Outcome::kDone &&
          UpdateEntry(source, destination, number) == Outcome::kDone) {
        con_.TextAt(22, 26, "Copy completed - no errors.");
      }
      return true;
    }
  }
}

bool PartitionCopy::Run() {
  if (s_.block_size != kTableBlockSize) {
    con_.Clear(Region::kWork);
    con_.TextAt(7, 14, "Partition Copy Needs Units with 512 Byte Blocks.");
    return true;
  }
  for (;;) {  // the source partition
    con_.Clear(Region::kWork);
    con_.Clear(Region::kMessages);
    con_.PrintTextAt(5, 23, "-- Copy Partition to Partition --", s_.colours.title);
    con_.TextAt(7, 23, "Input Partition Number to Copy : ");
    con_.Cursor(CursorShape::kNormal);
    const std::optional<uint32_t> value = con_.ReadDigits(2);
    if (!value) return false;
    if (*value == 0 || *value > s_.partition_count) {
      con_.TextAt(11, 26, "   VALUE OUT OF RANGE.");
      con_.Pause();
      continue;
    }
    const int number = static_cast<int>(*value);
    ShowDescription(s_.unit, number);
    con_.TextAt(11, 29, "Input correct (Y/N) ");
    if (!con_.AskYesNo()) continue;
    const std::optional<drive::PartitionEntry> entry = ReadEntry(s_.unit, number);
    if (!entry) return true;
    if (!EntryUsable(*entry, s_.last_block, 13, 18)) continue;
    const Extent source{number, static_cast<uint32_t>(entry->first_block()),
                        static_cast<uint32_t>(entry->end_block())};
    if (CopyToDestination(source)) return true;
  }
}

}  // namespace

bool CopyPartition(Session& s) {
  const bool ran = PartitionCopy(s).Run();
  if (ran) {
    s.con.CrLf();
    s.con.WaitForEsc();
  }
  return ran;
}

}  // namespace zamutil
