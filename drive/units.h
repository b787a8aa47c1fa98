// The formatter's table of units: one record per unit the driver answers for, the list of the
// disk-like ones the user picks from, each with its partition table, and the small tests and
// look-ups on a unit's figures (device kind file, capacity correction, odd block counts,
// partition of a block). No windows here: the dialogs around removable media live in prep/.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "drive/driver.h"
#include "drive/mo_kind.h"
#include "drive/partition.h"
#include "platform/pc.h"

namespace drive {

constexpr int kMaxUnits = 64;            // each list holds at most this many references
constexpr int kHighestProbedTarget = 6;  // target 7 is the host adapter's own ID
constexpr size_t kVendorChars = 8;
constexpr size_t kProductChars = 16;
constexpr size_t kRevisionChars = 4;
constexpr size_t kMoNameChars = kVendorChars + kProductChars;  // the device kind file's key

// Device types of driver function 05h (BL, selector 1) that the formatter tells apart.
constexpr uint16_t kDirectAccess = 0x00;
constexpr uint16_t kRemovableMedium = 0x80;

struct UnitInfo {
  UnitAddress address = 0;
  uint8_t channel = 0;
  uint8_t target = 0;
  uint8_t lun = 0;  // discovery creates LUN 0 only
  uint16_t device_type = 0;
  // The 05h figure as the driver gives it: the last block address, stored unchanged; -1 when
  // the call failed.
  int32_t blocks = -1;
  uint16_t block_size = 0;  // 0 when the call failed (or no medium)
  // blocks x block_size in 64 bits (the 32-bit product wraps on units of 2 GiB and more).
  int64_t capacity_bytes = -1;
  int32_t megabytes = -1;
  // The block size the drive itself reported last (function 05h, or READ CAPACITY for the
  // capacity-corrected model). CorrectCapacity's substitute for an invalid size leaves it.
  uint16_t reported_block_size = 0;
  // INQUIRY bytes 8-15, 16-31, 32-35 as received (blanks where nothing arrived).
  std::string vendor = std::string(kVendorChars, ' ');
  std::string product = std::string(kProductChars, ' ');
  std::string revision = std::string(kRevisionChars, ' ');
  std::string name;  // vendor + product + revision: the Drives menu line
  uint16_t partition_count = 0;

  bool is_drive() const { return device_type == kDirectAccess || device_type == kRemovableMedium; }
  bool removable() const { return device_type == kRemovableMedium; }
  // The 24 characters the device kind file is searched for.
  std::string mo_name() const { return vendor + product; }
};

// Every unit that answered function 05h, in discovery order, numbered from 1. The records
// live as long as the table; a refresh of an address updates its record in place.
class UnitTable {
 public:
  int count() const { return static_cast<int>(units_.size()); }
  UnitInfo& at(int n) { return *units_[static_cast<size_t>(n - 1)]; }
  const UnitInfo& at(int n) const { return *units_[static_cast<size_t>(n - 1)]; }
  // The last entry with that address, or nullptr.
  UnitInfo* Find(UnitAddress address);
  // A new record at the end; nullptr when the table is full.
  UnitInfo* Append(UnitAddress address);
  void Clear() { units_.clear(); }

 private:
  std::vector<std::unique_ptr<UnitInfo>> units_;
};

// A selectable drive: its record (shared with the UnitTable) and its partition table with the
// 32-byte description of each partition.
struct DriveEntry {
  UnitInfo* unit = nullptr;
  PartitionTable table;
  std::vector<PartitionDescription> descriptions;  // descriptions[n - 1] is partition n's

  int partition_count() const { return table.count(); }
};

class DriveList {
 public:
  int count() const { return static_cast<int>(drives_.size()); }
  DriveEntry& at(int n) { return drives_[static_cast<size_t>(n - 1)]; }
  const DriveEntry& at(int n) const { return drives_[static_cast<size_t>(n - 1)]; }
  void Clear() { drives_.clear(); }
  void Append(UnitInfo* unit);

 private:
  std::vector<DriveEntry> drives_;
};

// Probes channel 0 .. adapters - 1, targets 0 to 6 of each, after checking that the driver is
// there; without it the table stays as it is.
void ScanAdapters(pc::Pc& machine, UnitTable& units);

// Queries one address (LUN 0) and creates or refreshes its record: the device type (selector
// 1; on failure the address is skipped and nothing changes), the figures (selector 0) and the
// INQUIRY texts. The INQUIRY buffer is blanked first, so a failed INQUIRY gives blank texts.
// Answers the record, or nullptr when the address was skipped or the table is full.
UnitInfo* ProbeUnit(pc::Pc& machine, UnitTable& units, UnitAddress address);

// Fills the list with the units of type 0 and 80h, in table order, and reads each one's
// partition table.
void BuildDriveList(pc::Pc& machine, UnitTable& units, DriveList& drives);

// Reads block 0 and the description blocks of a drive with the driver's block calls. Only a
// unit whose block size is 512 is read at all (the table is defined for 512-byte blocks, and a
// larger block would not fit the table's buffer); a failed read of block 0 means no partitions,
// a failed description read leaves that description zero. Sets the unit's partition count.
void ReadPartitionTable(pc::Pc& machine, DriveEntry& drive);

// The device kind of the 24-character name in the contents of a device kind file: a window of
// 24 characters, starting as blanks, slides over the bytes one at a time; when it equals the
// name, the next byte is the kind letter (S, H, M, R; anything else, or the end, gives kNone).
// The name is compared byte for byte, exactly as INQUIRY gave it.
MoKind LookupMoKind(std::span<const uint8_t> file, std::string_view name24);
// The same over a file, read through DOS in pieces; a file that cannot be opened gives kNone.
MoKind LookupMoKindInFile(pc::Dos& dos, const std::string& file_name, std::string_view name24);

// The drive model whose capacity comes from READ CAPACITY instead of function 05h; while its
// flag is set, every load of the parameter sets marks its changeable format page.
bool IsCapacityModel(const UnitInfo& unit);

// For the capacity model (model_flag): READ CAPACITY, and on success the block size (low 16
// bits of the block length) and blocks (the last block address, not plus one) taken from it.
// Then, for any model, an invalid block size is replaced by default_block_size. Answers
// whether READ CAPACITY's figures were taken.
bool CorrectCapacity(pc::Pc& machine, UnitInfo& unit, bool model_flag, uint16_t default_block_size);

// True when the size is 0, negative or not a multiple of 128.
constexpr bool BlockSizeInvalid(int32_t size) { return size <= 0 || size % 128 != 0; }

// "odd num blocks": true when blocks is 0 or negative, or when block_size x blocks falls below
// 90 % of the capacity found when the unit was probed.
bool OddBlocksCheck(const UnitInfo& unit, int32_t block_size, int32_t blocks);

// The partition (1..count) of the drive that holds a block, 0 when none; by the drive's block
// size (8192 / block size blocks per table group), the last matching entry winning. A block
// size of 0 or above 8192 matches no partition.
int PartitionOfBlock(const DriveEntry& drive, uint64_t block);
// "Partition " + the number right-aligned in 3, or "UnPartitioned".
std::string PartitionName(const DriveEntry& drive, uint64_t block);

// A device text for a line of a text file: CR, LF, NUL and 1Ah (which would end or break the
// line, or end the file for DOS readers) become blanks.
std::string TextFileSafe(std::string_view raw);

}  // namespace drive
