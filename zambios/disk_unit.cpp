#include "zambios/disk_unit.h"

#include <algorithm>
#include <cstring>

namespace zambios {
namespace {

namespace op = scsi::op;

// START STOP UNIT with LoEj and Start: the load, which takes a pending report itself.
bool IsLoad(std::span<const uint8_t> cdb) { return (cdb[4] & 0x03) == 0x03; }

}  // namespace

const DeviceCommand<DiskUnit> DiskUnit::kCommands[] = {
    {op::kTestUnitReady, &DiskUnit::Ready, true, true},
    {op::kRequestSense, &DiskUnit::RequestSense, false, false},
    {op::kFormatUnit, &DiskUnit::FormatUnit, true, true},
    {op::kReassignBlocks, &DiskUnit::ReassignBlocks, true, true},
    {op::kRead6, &DiskUnit::Read6, true, true},
    {op::kWrite6, &DiskUnit::Write6, true, true},
    {op::kInquiry, &DiskUnit::Inquiry, false, false},
    {op::kModeSelect6, &DiskUnit::ModeSelect, true, true},
    {op::kModeSense6, &DiskUnit::ModeSense, true, true},
    {op::kStartStopUnit, &DiskUnit::StartStop, false, false, IsLoad},
    {op::kStartStopUnit, &DiskUnit::StartStop, false, true},
    {op::kPreventAllowMediumRemoval, &DiskUnit::PreventAllow, false, true},
    {op::kReadCapacity10, &DiskUnit::ReadCapacity, true, true},
    {op::kRead10, &DiskUnit::Read10, true, true},
    {op::kWrite10, &DiskUnit::Write10, true, true},
    {op::kVerify10, &DiskUnit::Verify10, true, true},
};
const CommandTable<DiskUnit> DiskUnit::kTable{kCommands};

DiskUnit::DiskUnit(UnitConfig config, LogLine log)
    : EmulatedDevice(std::move(config), std::move(log)) {
  block_length_ = config_.block_size;
}

std::string DiskUnit::Describe() const {
  const char* type = config_.type == DeviceType::kMo          ? "mo"
                     : config_.type == DeviceType::kRemovable ? "removable"
                     : config_.type == DeviceType::kCdRom     ? "cdrom"
                                                              : "disk";
  return std::string(type) + " " + config_.image.filename().string();
}

void DiskUnit::Close() { CloseMedium(); }

void DiskUnit::CloseMedium() {
  image_.Close();  // flushes
  mode_ = ModeParameters{};
  pending_length_.reset();
}

std::optional<Failure> DiskUnit::OpenMedium() {
  const uint64_t create = config_.type == DeviceType::kDisk && config_.blocks
                              ? *config_.blocks * config_.block_size
                              : 0;
  switch (image_.Open(config_.image, create)) {
    case OpenOutcome::kOpened:
      break;
    case OpenOutcome::kMissing:
      return NoMedium();
    case OpenOutcome::kInUse:
      log_("unit " + config_.name() + ": image " + config_.image.string() +
           " is in use by another program: not ready");
      return NotReady();
    case OpenOutcome::kFailed:
      log_("unit " + config_.name() + ": image " + config_.image.string() + ": " + image_.error());
      return NotReady();
  }
  std::string why;
  auto state = LoadState(config_.image, &why);
  if (!state) {
    log_("unit " + config_.name() + ": " + why);
    image_.Close();
    return NotReady();
  }
  state_ = *state;
  const uint64_t size = image_.Size();
  if (state_.formatting) {
    block_length_ = 0;  // a format that never ended: the medium needs one
    blocks_ = 0;
  } else if (state_.block_length != 0) {
    block_length_ = state_.block_length;
    blocks_ = state_.blocks;
  } else if (config_.blank_medium) {
    block_length_ = 0;  // no format yet: no blocks until FORMAT UNIT
    blocks_ = 0;
  } else if (config_.medium_block_length) {
    // Formatted with another block length than the drive's own: as many as the image holds.
    block_length_ = *config_.medium_block_length;
    blocks_ = size / block_length_;
  } else {
    block_length_ = config_.block_size;
    // A fixed disk has its configured size; a removable medium is as large as its image.
    blocks_ = config_.type == DeviceType::kDisk && config_.blocks ? *config_.blocks
                                                                  : size / block_length_;
  }
  blocks_ = std::min<uint64_t>(blocks_, 0xFFFFFFFFull);
  if (!blank() && (blocks_ == 0 || size < blocks_ * block_length_)) {
    log_("unit " + config_.name() + ": image " + config_.image.string() + " has " +
         std::to_string(size) + " bytes, too few for " + std::to_string(blocks_) + " blocks of " +
         std::to_string(block_length_));
    image_.Close();
    return NotReady();
  }
  RebuildFailingSets();
  mode_ = ModeParameters{};
  AddDrivePages(config_, block_length_, blocks_, &mode_);
  mode_.LoadSaved(state_.saved_pages);
  pending_length_.reset();
  return std::nullopt;
}

void DiskUnit::RebuildFailingSets() {
  failing_reads_ = config_.bad;
  failing_writes_ = config_.bad_write;
  for (uint32_t b : state_.grown) {
    failing_reads_.Remove(b);
    failing_writes_.Remove(b);
  }
}

bool DiskUnit::PersistState() {
  state_.saved_pages = mode_.SavedPages();
  std::string why;
  if (SaveState(config_.image, state_, &why)) return true;
  log_("unit " + config_.name() + ": " + why);
  return false;
}

std::optional<Failure> DiskUnit::RefreshMedium() {
  if (ejected_) return NoMedium();
  if (image_.is_open()) {
    if (!config_.removable() || !image_.Replaced()) return std::nullopt;
    // The user put another medium in (or took it out) without a load.
    CloseMedium();
    attention_ = MediumChanged();
    locked_ = false;
  }
  const bool first = !ever_opened_;
  ever_opened_ = true;
  auto failure = OpenMedium();
  // Only a removable drive has its medium come and go; an image in use is no medium change.
  const bool absent = failure && failure->asc == 0x3A;
  if (!failure && was_absent_ && !first && !attention_ && config_.removable()) {
    attention_ = MediumChanged();
  }
  was_absent_ = absent;
  return failure;
}

ScsiResult DiskUnit::Execute(const ScsiCommand& c) {
  if (c.cdb.empty()) return CheckCondition(InvalidOpcode());
  if (c.cdb.size() < static_cast<size_t>(scsi::CdbLengthOf(c.cdb[0]))) {
    return CheckCondition(InvalidOpcode());
  }
  if (auto refused = Refusal(c)) return *refused;
  return RunCommand<DiskUnit>(*this, kTable, c);
}

ScsiResult DiskUnit::ReadCapacity(const ScsiCommand& c) {
  // A block address is only meaningful with PMI (the last block before a delay): without it,
  // the address must be 0.
  if ((c.cdb[8] & 0x01) == 0 && scsi::GetBe32(c.cdb.data() + 2) != 0) {
    return CheckCondition(InvalidCdbField(2));
  }
  uint8_t data[8] = {};
  // A configured read_capacity is what this drive model answers a program; the driver's own
  // figures (function 05h falls back to READ CAPACITY without a block descriptor) stay true.
  // A blank medium answers 0 for both: a last block of 0 reads as one block.
  const bool model_answer = config_.read_capacity && c.origin == Origin::kPassThrough;
  const uint32_t last = model_answer ? *config_.read_capacity
                        : blank()
                            ? 0
                            : static_cast<uint32_t>(std::min<uint64_t>(blocks_ - 1, 0xFFFFFFFF));
  scsi::PutBe32(data, last);
  scsi::PutBe32(data + 4, block_length_);
  return DataIn(c, data, sizeof(data), sizeof(data));
}

ScsiResult DiskUnit::StartStop(const ScsiCommand& c) {
  const bool load_eject = (c.cdb[4] & 0x02) != 0;
  const bool start = (c.cdb[4] & 0x01) != 0;
  if (!start && !load_eject && config_.refuse.stop) {
    return CheckCondition(SenseOf(key::kIllegalRequest, 0x53));
  }
  if (!config_.removable() || !load_eject) {
    // A fixed disk ignores load and eject; stopping always succeeds, starting needs a medium.
    if (start && config_.removable()) {
      if (auto f = RefreshMedium()) return CheckCondition(*f);
    }
    return Good();
  }
  if (start) {
    // Load: (re)open the image, so that a file the user swapped is seen. The load consumes
    // the medium-change report, as the driver's bus scan consumes the power-on one.
    ejected_ = false;
    CloseMedium();
    locked_ = false;
    ever_opened_ = true;
    auto f = OpenMedium();
    was_absent_ = f.has_value();
    attention_.reset();
    if (f) return CheckCondition(*f);
    return Good();
  }
  if (config_.refuse.eject) return CheckCondition(SenseOf(key::kIllegalRequest, 0x53));
  if (locked_) return CheckCondition(RemovalPrevented());
  CloseMedium();  // the image file is never touched beyond the flush
  ejected_ = true;
  return Good();
}

ScsiResult DiskUnit::PreventAllow(const ScsiCommand& c) {
  const bool prevent = (c.cdb[4] & 0x01) != 0;
  if (!prevent) {
    if (config_.refuse.unlock) {
      return CheckCondition(SenseOf(key::kIllegalRequest, 0x53));
    }
    locked_ = false;
    return Good();
  }
  if (auto f = RefreshMedium()) return CheckCondition(*f);
  locked_ = config_.removable();
  return Good();
}

}  // namespace zambios
