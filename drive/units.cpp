/*
 * Finds the units the driver answers for, records their figures and INQUIRY texts, and builds the
 * list of selectable drives with their partition tables. ScanAdapters fills the UnitTable through
 * ProbeUnit and must run before BuildDriveList, which picks the disk-like records out of it. The
 * drive list holds plain pointers into the table's records, so clearing the table leaves an
 * already built list unusable. A new probe updates a record but does not read its partition table
 * again. The remaining functions work on single records, drives or texts.
 */
#include "drive/units.h"

#include <algorithm>
#include <cstring>

#include "drive/scsi.h"
#include "scsi/bytes.h"
#include "scsi/commands.h"

namespace drive {
namespace {

constexpr uint8_t kSelectorFigures = 0;
constexpr uint8_t kSelectorUnit = 1;
constexpr size_t kInquiryVendorAt = 8;
constexpr size_t kInquiryProductAt = 16;
constexpr size_t kInquiryRevisionAt = 32;
// Both texts are padded with blanks to the full INQUIRY field widths, 8 and 16, because
// IsCapacityModel compares whole fields.
constexpr char kCapacityVendor[] = "NEC     ";
constexpr char kCapacityProduct[] = "SD040S-100      ";
constexpr size_t kMoFileChunk = 512;

std::string TextAt(const std::array<uint8_t, scsi::kInquiryLength>& bytes, size_t at, size_t n) {
  return std::string(reinterpret_cast<const char*>(bytes.data() + at), n);
}

void ReadInquiry(pc::Pc& machine, UnitInfo& unit) {
  std::array<uint8_t, scsi::kInquiryLength> bytes;
  bytes.fill(' ');
  const auto cdb = scsi::Inquiry(unit.lun);
  // The result serves only to clear waiting sense; the texts are cut from whatever the buffer
  // holds afterwards.
  TakeSense(machine, unit.address, ScsiCommandIn(machine, unit.address, cdb, bytes, bytes.size()));
  unit.vendor = TextAt(bytes, kInquiryVendorAt, kVendorChars);
  unit.product = TextAt(bytes, kInquiryProductAt, kProductChars);
  unit.revision = TextAt(bytes, kInquiryRevisionAt, kRevisionChars);
  unit.name = unit.vendor + unit.product + unit.revision;
}

// The 24-character window of the device kind file.
class NameWindow {
 public:
  explicit NameWindow(std::string_view name) : name_(name) { window_.fill(' '); }
  // Takes one byte into the window; true when the window then equals the name.
  bool Take(uint8_t c) {
    // Drops the oldest byte and shifts the rest down. The ranges overlap, so memcpy would not do.
    std::memmove(window_.data(), window_.data() + 1, window_.size() - 1);
    window_.back() = c;
    // The length test comes first: it keeps memcmp from reading past a shorter name, and a name
    // that is not 24 characters long can never match.
    return name_.size() == window_.size() &&
           std::memcmp(window_.data(), name_.data(), window_.size()) == 0;
  }

 private:
  // Only a view, so the caller's name must outlive the window.
  std::string_view name_;
  std::array<uint8_t, kMoNameChars> window_{};
};

}  // namespace

UnitInfo* UnitTable::Find(UnitAddress address) {
  for (auto it = units_.rbegin(); it != units_.rend(); ++it) {
    if ((*it)->address == address) return it->get();
  }
  return nullptr;
}

UnitInfo* UnitTable::Append(UnitAddress address) {
  if (count() >= kMaxUnits) return nullptr;
  // Each record has its own allocation, so growth of the vector does not move it and the pointers
  // handed out earlier stay valid.
  units_.push_back(std::make_unique<UnitInfo>());
  units_.back()->address = address;
  return units_.back().get();
}

void DriveList::Append(UnitInfo* unit) {
  if (count() >= kMaxUnits) return;
  DriveEntry entry;
  entry.unit = unit;
  drives_.push_back(std::move(entry));
}

void ScanAdapters(pc::Pc& machine, UnitTable& units) {
  const DriverPresence presence = DriverPresent(machine);
  if (!presence.present) return;
  // The address byte holds channels 0..3 only.
  const int channels = std::min<int>(presence.adapters, 4);
  for (int channel = 0; channel < channels; ++channel) {
    // Four channels with seven targets each make at most 28 probes, so one scan cannot fill an
    // empty table of 64.
    for (int target = 0; target <= kHighestProbedTarget; ++target) {
      ProbeUnit(machine, units,
                MakeUnitAddress(static_cast<uint8_t>(channel), static_cast<uint8_t>(target), 0));
    }
  }
}

UnitInfo* ProbeUnit(pc::Pc& machine, UnitTable& units, UnitAddress address) {
  const UnitInfoResult kind = DriverUnitInfo(machine, address, kSelectorUnit);
  if (kind.error != 0) return nullptr;
  UnitInfo* unit = units.Find(address);
  if (unit == nullptr) unit = units.Append(address);
  if (unit == nullptr) return nullptr;

  unit->device_type = kind.device_type;
  unit->address = address;
  unit->channel = ChannelOf(address);
  unit->target = TargetOf(address);
  unit->lun = 0;

  const UnitInfoResult figures = DriverUnitInfo(machine, address, kSelectorFigures);
  if (figures.error != 0) {
    unit->blocks = -1;
    unit->block_size = 0;
    unit->capacity_bytes = -1;
    unit->megabytes = -1;
  } else {
    unit->blocks = static_cast<int32_t>(figures.last_block);  // 24 bits: always positive
    unit->block_size = figures.block_size;
    // One factor is widened before the multiplication. 8388607 blocks of 512 bytes give
    // 4294966784, beyond 32 bits; the division below rounds down to 4095 megabytes.
    unit->capacity_bytes = int64_t{unit->blocks} * unit->block_size;
    unit->megabytes = static_cast<int32_t>(unit->capacity_bytes / 1048576);
  }
  unit->reported_block_size = unit->block_size;
  ReadInquiry(machine, *unit);
  return unit;
}

void BuildDriveList(pc::Pc& machine, UnitTable& units, DriveList& drives) {
  drives.Clear();
  for (int n = 1; n <= units.count(); ++n) {
    if (units.at(n).is_drive()) drives.Append(&units.at(n));
  }
  for (int n = 1; n <= drives.count(); ++n) ReadPartitionTable(machine, drives.at(n));
}

void ReadPartitionTable(pc::Pc& machine, DriveEntry& drive) {
  UnitInfo& unit = *drive.unit;
  // The old results are cleared before the first early return, so a drive that cannot be read does
  // not keep the partitions of an earlier reading.
  drive.table = PartitionTable{};
  drive.descriptions.clear();
  unit.partition_count = 0;
  if (!BlockSizeCarriesTable(unit.block_size)) return;

  std::array<uint8_t, kTableBlockBytes> block{};
  if (DriverReadBlocks(machine, unit.address, block.data(), 1, 0).error != 0) return;
  drive.table = ReadFormatterPartitionTable(block.data(), block.size(), unit.block_size);
  for (int n = 1; n <= drive.table.count(); ++n) {
    // The buffer is reused, so without this a failed read could pass on the previous partition's
    // description.
    block.fill(0);
    // A description that cannot be read is kept as the cleared block: empty.
    static_cast<void>(DriverReadBlocks(machine, unit.address, block.data(), 1,
                                       static_cast<uint32_t>(DescriptionBlockOfSlot(n))));
    // Added even after a failed read, so that descriptions[n - 1] still belongs to partition n.
    drive.descriptions.push_back(ReadDescription(block.data(), block.size()));
  }
  unit.partition_count = static_cast<uint16_t>(drive.table.count());
}

MoKind LookupMoKind(std::span<const uint8_t> file, std::string_view name24) {
  NameWindow window(name24);
  for (size_t i = 0; i < file.size(); ++i) {
    if (window.Take(file[i])) {
      return i + 1 < file.size() ? MoKindOfLetter(static_cast<char>(file[i + 1])) : MoKind::kNone;
    }
  }
  return MoKind::kNone;
}

MoKind LookupMoKindInFile(pc::Dos& dos, const std::string& file_name, std::string_view name24) {
  const auto opened = dos.Open(file_name, pc::OpenMode::Read);
  if (!opened.ok()) return MoKind::kNone;
  // The window lives across the reads, so a name split between two pieces is still found: one
  // starting at byte 500 has 12 bytes in the first piece and 12 in the second.
  NameWindow window(name24);
  std::array<uint8_t, kMoFileChunk> chunk{};
  bool matched = false;
  MoKind kind = MoKind::kNone;
  for (;;) {
    const auto got = dos.Read(opened.value, chunk.data(), static_cast<uint16_t>(chunk.size()));
    if (!got.ok() || got.value == 0) break;
    size_t i = 0;
    // The loop still advances i after the match, so i points at the kind letter. If the name fills
    // bytes 488 to 511, i ends at 512 and the letter has to be read separately.
    for (; i < got.value && !matched; ++i) matched = window.Take(chunk[i]);
    if (matched) {
      if (i < got.value) {
        kind = MoKindOfLetter(static_cast<char>(chunk[i]));
        break;
      }
      // The letter is the first byte of the next piece.
      const auto letter = dos.Read(opened.value, chunk.data(), 1);
      if (letter.ok() && letter.value == 1) kind = MoKindOfLetter(static_cast<char>(chunk[0]));
      break;
    }
  }
  static_cast<void>(dos.Close(opened.value));  // read only: nothing to lose
  return kind;
}

bool IsCapacityModel(const UnitInfo& unit) {
  return unit.vendor == kCapacityVendor && unit.product == kCapacityProduct;
}

bool CorrectCapacity(pc::Pc& machine, UnitInfo& unit, bool model_flag,
                     uint16_t default_block_size) {
  bool taken = false;
  if (model_flag) {
    std::array<uint8_t, 8> answer{};
    const auto cdb = scsi::ReadCapacity10(unit.lun);
    const CommandResult result = ScsiCommandIn(machine, unit.address, cdb, answer, answer.size());
    TakeSense(machine, unit.address, result);
    if (result == 0) {
      // Bytes 4-7 of the answer hold the block length, so bytes 6 and 7 are its low half.
      // capacity_bytes and megabytes keep the values from the probe.
      unit.block_size = scsi::GetBe16(&answer[6]);
      unit.blocks = static_cast<int32_t>(scsi::GetBe32(&answer[0]));
      unit.reported_block_size = unit.block_size;
      taken = true;
    }
  }
  // Runs whether or not the model flag is set. A size of 520 leaves 8 when divided by 128 and is
  // replaced; reported_block_size keeps the drive's own figure.
  if (BlockSizeInvalid(unit.block_size)) unit.block_size = default_block_size;
  return taken;
}

bool OddBlocksCheck(const UnitInfo& unit, int32_t block_size, int32_t blocks) {
  if (blocks <= 0) return true;
  // The product is formed in floating point because it can exceed 32 bits. With a probed capacity
  // of 1000 blocks of 512 bytes, 899 blocks are odd and 950 are not. After a failed probe the
  // capacity is -1, so no positive size and count are reported as odd.
  return static_cast<double>(block_size) * static_cast<double>(blocks) <
         0.9 * static_cast<double>(unit.capacity_bytes);
}

int PartitionOfBlock(const DriveEntry& drive, uint64_t block) {
  return PartitionOfBlockIn(drive.table, block, drive.unit->block_size);
}

std::string PartitionName(const DriveEntry& drive, uint64_t block) {
  const int n = PartitionOfBlock(drive, block);
  if (n == 0) return "UnPartitioned";
  std::string digits = std::to_string(n);
  // The test keeps the unsigned subtraction from wrapping for longer numbers. 7 becomes two blanks
  // and "7".
  if (digits.size() < 3) digits.insert(0, 3 - digits.size(), ' ');
  return "Partition " + digits;
}

std::string TextFileSafe(std::string_view raw) {
  std::string out(raw);
  for (char& c : out) {
    // Each character is replaced one for one, so the text keeps its length and column widths hold.
    if (c == '\r' || c == '\n' || c == '\0' || c == '\x1A') c = ' ';
  }
  return out;
}

}  // namespace drive
