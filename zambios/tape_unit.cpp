#include "zambios/tape_unit.h"

#include <algorithm>
#include <cstring>

#include "zambios/mode_parameters.h"

namespace zambios {
namespace {

namespace op = scsi::op;

// PREVENT ALLOW MEDIUM REMOVAL that allows: nothing to check on the medium.
bool Allows(std::span<const uint8_t> cdb) { return (cdb[4] & 0x01) == 0; }

constexpr uint32_t kEndOfMediumMarker = 0xFFFFFFFF;

uint32_t Le32(const uint8_t* p) {
  return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}
void PutLe32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

ScsiResult Overrun() {
  ScsiResult r;
  r.host = HostStatus::kOverrun;
  return r;
}

Failure Residue(Failure f, uint32_t residue) {
  f.information = residue;
  return f;
}

}  // namespace

const DeviceCommand<TapeUnit> TapeUnit::kCommands[] = {
    {op::kTestUnitReady, &TapeUnit::Ready, true, true},
    {op::kRewind, &TapeUnit::RewindTape, true, true},
    {op::kRequestSense, &TapeUnit::RequestSense, false, false},
    {op::kReadBlockLimits, &TapeUnit::ReadBlockLimits, false, false},
    {op::kRead6, &TapeUnit::Read6, true, true},
    {op::kWrite6, &TapeUnit::Write6, true, true},
    {op::kWriteFilemarks, &TapeUnit::WriteFilemarks, true, true},
    {op::kInquiry, &TapeUnit::Inquiry, false, false},
    {op::kModeSelect6, &TapeUnit::ModeSelect, true, true},
    {op::kErase, &TapeUnit::Erase, true, true},
    {op::kModeSense6, &TapeUnit::ModeSense, true, true},
    {op::kLoadUnload, &TapeUnit::RewindTape, true, true},
    {op::kPreventAllowMediumRemoval, &TapeUnit::Ready, false, true, Allows},
    {op::kPreventAllowMediumRemoval, &TapeUnit::Ready, true, true},
};
const CommandTable<TapeUnit> TapeUnit::kTable{kCommands};

TapeUnit::TapeUnit(UnitConfig config, LogLine log)
    : EmulatedDevice(std::move(config), std::move(log)) {
  block_size_ = config_.block_size;
}

std::string TapeUnit::Describe() const { return "tape " + config_.image.filename().string(); }

void TapeUnit::Close() {
  medium_checked_ = false;
  CloseImage();
}

void TapeUnit::CloseImage() {
  // The end-of-medium bytes ahead of the data go; the image is the records alone again.
  if (image_.is_open() && file_end_ > data_end_) image_.Truncate(data_end_);
  image_.Close();
}

void TapeUnit::PadAhead(uint64_t needed) {
  if (needed <= file_end_ || needed < kPadFromBytes) return;
  // Whole pad steps from the start of the image, so the writes of the pad are aligned.
  const uint64_t target = (needed + kPadStepBytes - 1) / kPadStepBytes * kPadStepBytes;
  if (markers_.empty()) markers_.assign(kPadStepBytes, 0xFF);
  bool written = true;
  for (uint64_t at = file_end_; written && at < target; at += markers_.size()) {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(markers_.size(), target - at));
    written = image_.WriteAt(at, markers_.data(), n);
  }
  // A pad that did not go out whole costs only speed: the records are written all the same.
  file_end_ = written ? target : image_.Size();
}

std::optional<Failure> TapeUnit::OpenMedium() {
  switch (image_.Open(config_.image)) {
    case OpenOutcome::kOpened:
      Rewind();
      data_end_ = image_.Size();
      file_end_ = data_end_;
      return std::nullopt;
    case OpenOutcome::kMissing:
      return NoMedium();
    case OpenOutcome::kInUse:
      log_("unit " + config_.name() + ": tape " + config_.image.string() +
           " is in use by another program: not ready");
      return NotReady();
    case OpenOutcome::kFailed:
      log_("unit " + config_.name() + ": tape " + config_.image.string() + ": " + image_.error());
      return NotReady();
  }
  return NotReady();
}

std::optional<Failure> TapeUnit::RefreshMedium() {
  if (image_.is_open()) {
    if (!image_.Replaced()) return std::nullopt;
    CloseImage();  // another cartridge (or none) without a load
    attention_ = MediumChanged();
  }
  const bool first = !ever_opened_;
  ever_opened_ = true;
  auto failure = OpenMedium();
  if (!failure && was_absent_ && !first && !attention_) attention_ = MediumChanged();
  was_absent_ = failure && failure->asc == 0x3A;
  return failure;
}

ScsiResult TapeUnit::Execute(const ScsiCommand& c) {
  if (c.cdb.size() < 6) return CheckCondition(InvalidOpcode());
  // Looking for a replaced medium costs a lookup of the image's path; a transfer the driver
  // sends right behind a good MODE SENSE of the same call relies on that command's look.
  look_taken_over_ = c.continues_call && medium_checked_ && image_.is_open();
  medium_checked_ = false;
  if (auto refused = Refusal(c)) return *refused;
  return RunCommand<TapeUnit>(*this, kTable, c);
}

std::optional<Failure> TapeUnit::LookAtMedium(const ScsiCommand&) {
  if (look_taken_over_) return std::nullopt;
  auto medium = RefreshMedium();
  // A look of its own only, and only one that is not answered with a unit attention.
  medium_checked_ = !medium && image_.is_open() && !attention_;
  return medium;
}

ScsiResult TapeUnit::ReadBlockLimits(const ScsiCommand& c) {
  uint8_t data[6] = {};
  scsi::PutBe24(data + 1, 0xFFFF);
  scsi::PutBe16(data + 4, 1);
  return DataIn(c, data, sizeof(data), sizeof(data));
}

ScsiResult TapeUnit::RewindTape(const ScsiCommand&) {
  Rewind();
  return Good();
}

ScsiResult TapeUnit::Read6(const ScsiCommand& c) {
  if ((c.cdb[1] & scsi::tape::kFixed) == 0) return CheckCondition(InvalidCdbField(1, 0));
  return Read(c, scsi::GetBe24(&c.cdb[2]));
}

ScsiResult TapeUnit::Write6(const ScsiCommand& c) {
  if ((c.cdb[1] & scsi::tape::kFixed) == 0) return CheckCondition(InvalidCdbField(1, 0));
  return WriteRecords(c, scsi::GetBe24(&c.cdb[2]), false);
}

ScsiResult TapeUnit::WriteFilemarks(const ScsiCommand& c) {
  return WriteRecords(c, scsi::GetBe24(&c.cdb[2]), true);
}

ScsiResult TapeUnit::Erase(const ScsiCommand&) {
  // Erases from the position to the end of the tape.
  if (write_protected()) return CheckCondition(WriteProtected());
  if (!TruncateAtPosition()) return CheckCondition(WriteFault(0));
  return Good();
}

bool TapeUnit::TruncateAtPosition() {
  if (!image_.Truncate(position_)) return false;
  data_end_ = position_;
  file_end_ = position_;
  return true;
}

ScsiResult TapeUnit::Read(const ScsiCommand& c, uint32_t count) {
  if (count == 0) return Good();
  const size_t bytes = static_cast<size_t>(count) * block_size_;
  if (bytes > c.data_capacity || c.data == nullptr) return Overrun();
  const size_t framed = 8 + block_size_ + (block_size_ & 1);
  // One read for the whole run: fixed blocks lie at regular offsets; 4 more bytes show a
  // filemark or the end right after the last one.
  scratch_.resize(framed * count + 4);
  const ssize_t got = image_.ReadSome(position_, scratch_.data(), scratch_.size());
  if (got < 0) return CheckCondition(ReadError(0));
  const size_t have = static_cast<size_t>(got);
  size_t at = 0;
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t residue = count - i;
    if (at + 4 > have || Le32(&scratch_[at]) == kEndOfMediumMarker) {
      ScsiResult r = CheckCondition(Residue(SenseOf(key::kBlankCheck, 0x00, 0x05), residue));
      r.transferred = static_cast<size_t>(i) * block_size_;
      return r;
    }
    const uint32_t length = Le32(&scratch_[at]);
    if (length == 0) {
      position_ += 4;
      ++record_index_;
      Failure f = SenseOf(key::kNoSense, 0x00, 0x01);
      f.filemark = true;
      ScsiResult r = CheckCondition(Residue(f, residue));
      r.transferred = static_cast<size_t>(i) * block_size_;
      return r;
    }
    const uint64_t record = 8 + uint64_t{length} + (length & 1);
    if (length != block_size_) {
      // A record of another length: find its trailer to step over it.
      uint8_t trailer[4] = {};
      if (!image_.ReadAt(position_ + 4 + length + (length & 1), trailer, 4) ||
          Le32(trailer) != length) {
        return CheckCondition(ReadError(residue));
      }
      position_ += record;
      ++record_index_;
      Failure f = SenseOf(key::kNoSense);
      f.incorrect_length = true;
      ScsiResult r = CheckCondition(Residue(f, residue));
      r.transferred = static_cast<size_t>(i) * block_size_;
      return r;
    }
    if (at + record > have) {
      // A record cut short (the tape ends inside it): the written part ends here.
      ScsiResult r = CheckCondition(Residue(SenseOf(key::kBlankCheck, 0x00, 0x05), residue));
      r.transferred = static_cast<size_t>(i) * block_size_;
      return r;
    }
    const uint32_t trailer = Le32(&scratch_[at + record - 4]);
    if (trailer == kEndOfMediumMarker) {
      // A record whose writing was cut off over the end-of-medium bytes ahead of the data.
      ScsiResult r = CheckCondition(Residue(SenseOf(key::kBlankCheck, 0x00, 0x05), residue));
      r.transferred = static_cast<size_t>(i) * block_size_;
      return r;
    }
    if (trailer != length) return CheckCondition(ReadError(residue));
    std::memcpy(c.data + static_cast<size_t>(i) * block_size_, &scratch_[at + 4], block_size_);
    at += static_cast<size_t>(record);
    position_ += record;
    ++record_index_;
  }
  return Good(bytes);
}

ScsiResult TapeUnit::WriteRecords(const ScsiCommand& c, uint32_t count, bool filemarks) {
  if (write_protected()) return CheckCondition(WriteProtected());
  const size_t bytes = filemarks ? 0 : static_cast<size_t>(count) * block_size_;
  if (bytes > c.data_capacity || (bytes > 0 && c.data == nullptr)) return Overrun();
  if (count == 0) {
    // Still cuts off what lay after the position, as a write does.
    if (!TruncateAtPosition()) return CheckCondition(WriteFault(0));
    return Good();
  }
  const uint64_t room =
      record_index_ >= config_.tape_capacity ? 0 : config_.tape_capacity - record_index_;
  const uint32_t fits = static_cast<uint32_t>(std::min<uint64_t>(count, room));
  const size_t framed = filemarks ? 4 : 8 + block_size_ + (block_size_ & 1);
  const uint64_t end = position_ + framed * fits;
  // Cut off what lay after the position before writing, so a kill at any moment leaves either
  // the old records up to here or the new ones at the end, never old records behind new ones.
  // Appending at the end of data needs no cut.
  if (data_end_ > position_ && !TruncateAtPosition()) {
    data_end_ = file_end_ = image_.Size();
    return CheckCondition(Residue(WriteFault(0), count));
  }
  PadAhead(end + 4);  // the marker behind the new records is in place before they are
  // Every byte of each record is set below, so the buffer is not cleared first. (Copied here,
  // the records go out in one piece: a gathered write of the frame words and the caller's
  // blocks costs the host more than this copy does.)
  scratch_.resize(framed * fits);
  for (uint32_t i = 0; i < fits; ++i) {
    uint8_t* rec = &scratch_[i * framed];
    if (filemarks) {
      PutLe32(rec, 0);
      continue;
    }
    PutLe32(rec, block_size_);
    std::memcpy(rec + 4, c.data + static_cast<size_t>(i) * block_size_, block_size_);
    if ((block_size_ & 1) != 0) rec[4 + block_size_] = 0;  // pad of an odd length
    PutLe32(rec + framed - 4, block_size_);
  }
  if (!image_.WriteAt(position_, scratch_.data(), scratch_.size())) {
    data_end_ = file_end_ = image_.Size();  // a failed write may have left part of the records
    return CheckCondition(Residue(WriteFault(0), count));
  }
  position_ = end;
  data_end_ = end;
  file_end_ = std::max(file_end_, end);
  record_index_ += fits;
  if (fits < count) {
    Failure f = SenseOf(key::kVolumeOverflow, 0x00, 0x02);
    f.end_of_medium = true;
    ScsiResult r = CheckCondition(Residue(f, count - fits));
    r.transferred = filemarks ? 0 : static_cast<size_t>(fits) * block_size_;
    return r;
  }
  if (record_index_ + config_.early_warning > config_.tape_capacity) {
    Failure f = SenseOf(key::kNoSense, 0x00, 0x02);
    f.end_of_medium = true;
    ScsiResult r = CheckCondition(Residue(f, 0));
    r.transferred = bytes;
    return r;
  }
  return Good(bytes);
}

ScsiResult TapeUnit::ModeSense(const ScsiCommand& c) {
  const uint8_t code = c.cdb[2] & 0x3F;
  if (code != 0 && code != 0x3F) return CheckCondition(InvalidCdbField(2));
  const uint8_t form = c.cdb[2] >> 6;
  uint8_t data[12] = {};
  data[0] = 11;
  data[2] = static_cast<uint8_t>((write_protected() ? 0x80 : 0) | 0x10);  // buffered mode 1
  data[3] = 8;
  // The number of blocks carries the capacity, so the driver's unit information can tell it.
  scsi::PutBe24(
      data + 5,
      form == 1 ? 0 : static_cast<uint32_t>(std::min<uint64_t>(config_.tape_capacity, 0xFFFFFF)));
  scsi::PutBe24(data + 9, form == 1 ? 0xFFFF : form == 2 ? config_.block_size : block_size_);
  size_t length = sizeof(data);
  if (c.cdb[1] & 0x08) {  // DBD
    data[0] = 3;
    data[3] = 0;
    length = 4;
  }
  return DataIn(c, data, length, c.cdb[4]);
}

ScsiResult TapeUnit::ModeSelect(const ScsiCommand& c) {
  const size_t length = c.cdb[4];
  if (length > c.data_capacity || (length > 0 && c.data == nullptr)) return Overrun();
  if (length == 0) return Good();
  if (length < 4) return CheckCondition(ListLengthError());
  const uint8_t bd = c.data[3];
  if (bd != 0 && bd != 8) return CheckCondition(InvalidListField(3));
  if (length < 4u + bd) return CheckCondition(ListLengthError());
  if (length > 4u + bd) return CheckCondition(InvalidListField(static_cast<uint16_t>(4 + bd)));
  if (bd == 8) {
    const uint32_t size = scsi::GetBe24(c.data + 9);
    if (size == 0 || size > 0xFFFF) return CheckCondition(InvalidListField(9));
    block_size_ = size;
  }
  return Good(length);
}

}  // namespace zambios
