// The data and maintenance commands of the emulated direct-access drive: READ, WRITE and
// VERIFY, MODE SENSE and MODE SELECT, FORMAT UNIT and REASSIGN BLOCKS.
#include <algorithm>
#include <cstring>
#include <set>

#include "zambios/disk_unit.h"
#include "zambios/mode_pages.h"

namespace zambios {
namespace {

ScsiResult Overrun() {
  ScsiResult r;
  r.host = HostStatus::kOverrun;
  return r;
}

// READ(6)/WRITE(6): a 21-bit block address; a count of 0 moves 256 blocks.
uint32_t Lba6(std::span<const uint8_t> cdb) {
  return ((cdb[1] & 0x1Fu) << 16) | scsi::GetBe16(&cdb[2]);
}
uint32_t Count6(std::span<const uint8_t> cdb) { return cdb[4] == 0 ? 256 : cdb[4]; }

bool ValidDiskBlockLength(uint32_t length) {
  return length >= 128 && length <= 32768 && length % 128 == 0;
}

}  // namespace

ScsiResult DiskUnit::Read6(const ScsiCommand& c) {
  return Move(c, Transfer::kRead, Lba6(c.cdb), Count6(c.cdb));
}
ScsiResult DiskUnit::Write6(const ScsiCommand& c) {
  return Move(c, Transfer::kWrite, Lba6(c.cdb), Count6(c.cdb));
}
ScsiResult DiskUnit::Read10(const ScsiCommand& c) {
  return Move(c, Transfer::kRead, scsi::GetBe32(&c.cdb[2]), scsi::GetBe16(&c.cdb[7]));
}
ScsiResult DiskUnit::Write10(const ScsiCommand& c) {
  return Move(c, Transfer::kWrite, scsi::GetBe32(&c.cdb[2]), scsi::GetBe16(&c.cdb[7]));
}
ScsiResult DiskUnit::Verify10(const ScsiCommand& c) {
  return Move(c, Transfer::kVerify, scsi::GetBe32(&c.cdb[2]), scsi::GetBe16(&c.cdb[7]));
}

ScsiResult DiskUnit::Move(const ScsiCommand& c, Transfer kind, uint64_t first, uint32_t count) {
  if (blank()) return CheckCondition(FormatCorrupted());
  if (count == 0) return Good();
  if (first + count > blocks_) return CheckCondition(OutOfRange());
  const size_t bytes = static_cast<size_t>(count) * block_length_;
  const bool compare = kind == Transfer::kVerify && (c.cdb[1] & 0x02) != 0;  // BytChk
  if (kind != Transfer::kVerify || compare) {
    if (bytes > c.data_capacity || c.data == nullptr) return Overrun();
  }
  if (kind == Transfer::kWrite && write_protected()) return CheckCondition(WriteProtected());

  // One range lookup for the whole transfer: the blocks before the first bad one move.
  const BlockRanges& failing = kind == Transfer::kWrite ? failing_writes_ : failing_reads_;
  const auto bad = failing.FirstIn(first, count);
  const uint64_t good_blocks = bad ? *bad - first : count;
  const size_t good_bytes = static_cast<size_t>(good_blocks) * block_length_;
  const uint64_t offset = first * block_length_;

  if (kind == Transfer::kWrite) {
    if (good_bytes > 0 && !image_.WriteAt(offset, c.data, good_bytes)) {
      // A write is good only when every byte reached the image.
      return CheckCondition(WriteFault(static_cast<uint32_t>(first)));
    }
    if (bad) return CheckCondition(WriteFault(static_cast<uint32_t>(*bad)));
    return Good(bytes);
  }
  uint8_t* target = c.data;
  if (kind == Transfer::kVerify) {
    // Page-aligned, as a reader's own buffer usually is: the kernel copies into such a buffer
    // markedly faster than into one that starts anywhere.
    constexpr size_t kPage = 4096;
    if (scratch_.size() < good_bytes + kPage) scratch_.resize(good_bytes + kPage);
    const auto start = reinterpret_cast<uintptr_t>(scratch_.data());
    target = scratch_.data() + ((kPage - start % kPage) % kPage);
  }
  if (good_bytes > 0) {
    // Read as a drive reads its medium: a host read error is a medium error.
    const ssize_t got = image_.ReadSome(offset, target, good_bytes);
    if (got != static_cast<ssize_t>(good_bytes)) {
      const uint64_t failed_at = first + (got > 0 ? static_cast<uint64_t>(got) / block_length_ : 0);
      return CheckCondition(ReadError(static_cast<uint32_t>(failed_at)));
    }
  }
  if (compare) {
    for (uint64_t b = 0; b < good_blocks; ++b) {
      const size_t at = static_cast<size_t>(b) * block_length_;
      if (std::memcmp(target + at, c.data + at, block_length_) != 0) {
        Failure f = SenseOf(key::kMiscompare, 0x1D);
        f.information = static_cast<uint32_t>(first + b);
        return CheckCondition(f);
      }
    }
  }
  if (bad) {
    ScsiResult r = CheckCondition(ReadError(static_cast<uint32_t>(*bad)));
    r.transferred = kind == Transfer::kRead ? good_bytes : 0;
    return r;
  }
  return Good(kind == Transfer::kRead ? bytes : 0);
}

ScsiResult DiskUnit::ModeSense(const ScsiCommand& c) {
  BlockDescriptorFacts bd;
  bd.present = config_.block_descriptor;
  bd.blocks = blocks_;
  bd.block_length = block_length_;
  bd.default_length = config_.block_size;
  bd.default_blocks = image_.Size() / config_.block_size;
  bd.length_changeable = !config_.fixed_block_length && !config_.fixed_everything;
  bd.write_protected = write_protected();
  bd.blank_checking = config_.blank_checking;
  return mode_.Sense(c, bd);
}

ScsiResult DiskUnit::ModeSelect(const ScsiCommand& c) {
  SelectRules rules;
  rules.strict = config_.strict_mode_select;
  rules.refused_full_pages = &config_.refuse.select_pages;
  rules.valid_block_length = ValidDiskBlockLength;
  if (config_.fixed_block_length || config_.fixed_everything)
    rules.fixed_block_length = block_length_;
  // A list with a block descriptor from a drive configured without one is still taken.
  const ModeParameters before = mode_;
  SelectOutcome outcome = mode_.Select(c, rules);
  if (!outcome.result.good()) return outcome.result;
  if (outcome.saved && !PersistState()) {
    mode_ = before;  // what could not be saved is not taken either
    return CheckCondition(WriteFault(0));
  }
  if (outcome.block_length) {
    // Pending until FORMAT UNIT commits it.
    if (*outcome.block_length == block_length_) {
      pending_length_.reset();
    } else {
      pending_length_ = *outcome.block_length;
    }
  }
  return outcome.result;
}

ScsiResult DiskUnit::FormatUnit(const ScsiCommand& c) {
  const uint8_t* cdb = c.cdb.data();
  const bool fmt_data = (cdb[1] & 0x10) != 0;
  const bool complete_list = (cdb[1] & 0x08) != 0;
  if (fmt_data && (cdb[1] & 0x07) != 0) return CheckCondition(InvalidCdbField(1, 0));
  const uint32_t interleave = scsi::GetBe16(cdb + 3);
  if (write_protected()) return CheckCondition(WriteProtected());

  // A blank medium takes the drive's own block length unless MODE SELECT chose one.
  const uint32_t new_length =
      pending_length_.value_or(blank() ? config_.block_size : block_length_);
  const uint64_t new_blocks = std::min<uint64_t>(image_.Size() / new_length, 0xFFFFFFFFull);
  std::vector<uint32_t> list;
  if (fmt_data) {
    // Defect list header, then 4-byte blocks; all checked before anything changes.
    if (c.data_capacity < 4 || c.data == nullptr) return Overrun();
    const size_t list_bytes = scsi::GetBe16(c.data + 2);
    if (4 + list_bytes > c.data_capacity) return Overrun();
    if (list_bytes % 4 != 0) return CheckCondition(InvalidListField(2));
    for (size_t at = 4; at < 4 + list_bytes; at += 4) {
      const uint32_t block = scsi::GetBe32(c.data + at);
      if (block >= new_blocks) return CheckCondition(InvalidListField(static_cast<uint16_t>(at)));
      list.push_back(block);
    }
  }
  if (new_blocks == 0) return CheckCondition(InvalidListField(9));

  // The state says "formatting" before the first byte is cleared, so a format that a kill or
  // a failed write cuts short leaves a medium that needs a format, never the old geometry over
  // half-cleared data. The finished format's state replaces it at the end.
  UnitState begun = state_;
  begun.formatting = true;
  begun.saved_pages = mode_.SavedPages();
  std::string why;
  if (!SaveState(config_.image, begun, &why)) {
    log_("unit " + config_.name() + ": " + why);
    return CheckCondition(WriteFault(0));  // nothing has changed
  }
  const uint32_t old_length = block_length_;
  state_ = begun;
  block_length_ = 0;  // until the format ends the medium has none
  blocks_ = 0;
  pending_length_.reset();
  // The data is cleared and reaches the disk before the state that says so.
  if (!image_.Clear() || !image_.Sync()) return CheckCondition(WriteFault(0));

  UnitState done = state_;
  done.formatting = false;
  done.block_length = new_length;
  done.blocks = new_blocks;
  if (fmt_data) {
    std::set<uint32_t> grown(list.begin(), list.end());
    if (!complete_list) grown.insert(state_.grown.begin(), state_.grown.end());
    done.grown.assign(grown.begin(), grown.end());
  }
  const ModeParameters before = mode_;
  if (new_length != old_length) {
    // The sector size the format page and the flexible disk page show is the new one.
    mode_.SetMediumField(0x03, 12, new_length);
    mode_.SetMediumField(0x05, 6, new_length);
  }
  if (interleave != 0 && mode_.Has(0x03)) scsi::PutBe16(&mode_.Current(0x03)[14], interleave);
  done.saved_pages = mode_.SavedPages();
  if (!SaveState(config_.image, done, &why)) {
    log_("unit " + config_.name() + ": " + why);
    mode_ = before;
    return CheckCondition(WriteFault(0));  // the medium still needs a format
  }
  state_ = done;
  block_length_ = new_length;
  blocks_ = new_blocks;
  RebuildFailingSets();
  return Good(fmt_data ? 4 + list.size() * 4 : 0);
}

ScsiResult DiskUnit::ReassignBlocks(const ScsiCommand& c) {
  if (c.data_capacity < 4 || c.data == nullptr) return Overrun();
  const size_t list_bytes = scsi::GetBe16(c.data + 2);
  if (4 + list_bytes > c.data_capacity) return Overrun();
  if (list_bytes % 4 != 0) return CheckCondition(InvalidListField(2));
  if (write_protected()) return CheckCondition(WriteProtected());
  std::set<uint32_t> blocks;  // a block listed twice uses one spare
  for (size_t at = 4; at < 4 + list_bytes; at += 4) {
    const uint32_t block = scsi::GetBe32(c.data + at);
    if (block >= blocks_) return CheckCondition(OutOfRange(block));
    blocks.insert(block);
  }
  if (state_.spares_used + blocks.size() > config_.spares) return CheckCondition(NoSpares());
  std::set<uint32_t> grown(state_.grown.begin(), state_.grown.end());
  grown.insert(blocks.begin(), blocks.end());
  UnitState next = state_;
  next.grown.assign(grown.begin(), grown.end());
  next.spares_used += static_cast<uint32_t>(blocks.size());
  next.saved_pages = mode_.SavedPages();
  // The state reaches the disk first: a kill leaves the old or the new list, never half.
  std::string why;
  if (!SaveState(config_.image, next, &why)) {
    log_("unit " + config_.name() + ": " + why);
    return CheckCondition(WriteFault(0));
  }
  state_ = next;
  RebuildFailingSets();  // the blocks stop failing; their data stays in place
  return Good(4 + list_bytes);
}

}  // namespace zambios
