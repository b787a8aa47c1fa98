/*
 * Works out from a CDB how many bytes a command moves, and keeps what earlier answers revealed
 * about the target. Learn records the block length and whether the unit is a tape; DataOutLength
 * needs both to turn block counts into bytes, and PlanDataPhase checks the outcome against the
 * caller's buffer. AnswerCache repeats answers to the driver's own questions until some command
 * may have changed them. The last functions turn sense data and transport failures into the form
 * callers receive.
 */
#include "zambios/real_unit_cdb.h"

#include <algorithm>

#include "zambios/sense.h"

namespace zambios {
namespace {

namespace op = scsi::op;

}  // namespace

void TargetFacts::Learn(std::span<const uint8_t> cdb, const uint8_t* data, size_t transferred) {
  if (cdb.empty()) return;
  if (cdb[0] == op::kFormatUnit) {  // the block length may have changed
    block_length_ = 0;
    return;
  }
  if (data == nullptr) return;
  switch (cdb[0]) {
    case op::kInquiry:
      if (cdb.size() >= 2 && (cdb[1] & 0x01) == 0 && transferred >= 1) {
        tape_ = (data[0] & scsi::peripheral::kTypeBits) == scsi::peripheral::kSequentialAccess;
      }
      break;
    case op::kReadCapacity10:
      // A zero length is ignored, so the last known one stays.
      if (transferred >= 8 && scsi::GetBe32(data + 4) != 0) block_length_ = scsi::GetBe32(data + 4);
      break;
    case op::kModeSense6:
    // For MODE SELECT the data is the list just sent, which has the same layout, so an accepted
    // new block length is learned from it.
    case op::kModeSelect6:
      // Header of 4 bytes, then an 8-byte block descriptor with the length in bytes 5-7. A
      // tape may report 0 there (variable blocks), which leaves the length unknown.
      if (transferred >= 12 && data[3] >= 8 && scsi::GetBe24(data + 9) != 0) {
        block_length_ = scsi::GetBe24(data + 9);
      }
      break;
    default:
      break;
  }
}

namespace {

// Commands after which the figures of a unit stay what they were.
bool KeepsAnswers(uint8_t opcode) {
  // An opcode not listed here empties the cache, MODE SELECT and FORMAT UNIT among them. Add one
  // only if it cannot alter capacity or mode data.
  switch (opcode) {
    case op::kTestUnitReady:
    case op::kRequestSense:
    case op::kRead6:
    case op::kWrite6:
    case op::kInquiry:
    case op::kModeSense6:
    case op::kReadCapacity10:
    case op::kRead10:
    case op::kWrite10:
    case op::kSeek10:
    case op::kWriteAndVerify10:
    case op::kVerify10:
    case op::kModeSense10:
    case op::kRead12:
    case op::kWrite12:
      return true;
    default:
      return false;
  }
}

}  // namespace

bool AnswerCache::Cacheable(const ScsiCommand& command) {
  // Commands of any other origin are always sent to the target, even with an identical CDB.
  return command.origin == Origin::kDriverFunction &&
         command.direction == DataDirection::kFromDevice && !command.cdb.empty() &&
         (command.cdb[0] == op::kModeSense6 || command.cdb[0] == op::kReadCapacity10);
}

bool AnswerCache::Answer(const ScsiCommand& command, ScsiResult* result) const {
  if (!Cacheable(command)) return false;
  for (const Entry& e : entries_) {
    // The whole CDB must match, so the same page asked for with another allocation length has its
    // own entry.
    if (!std::equal(e.cdb.begin(), e.cdb.end(), command.cdb.begin(), command.cdb.end())) continue;
    // An answer too big for this buffer is not cut; the command goes to the target instead.
    if (e.data.size() > command.data_capacity) return false;
    std::copy(e.data.begin(), e.data.end(), command.data);
    *result = Good(e.data.size());
    return true;
  }
  return false;
}

void AnswerCache::Note(const ScsiCommand& command, const ScsiResult& result) {
  if (command.cdb.empty()) return;
  const bool attention =
      result.status == kStatusCheckCondition && result.sense_key() == key::kUnitAttention;
  // This comes before the Cacheable test because any command can reveal a change, such as a unit
  // attention on a READ. Other check conditions leave the entries alone if the opcode is listed.
  if (attention || result.host != HostStatus::kOk || !KeepsAnswers(command.cdb[0])) {
    entries_.clear();
    return;
  }
  if (!result.good() || !Cacheable(command) || command.data == nullptr) return;
  Entry e{{command.cdb.begin(), command.cdb.end()},
          {command.data, command.data + result.transferred}};
  // The same CDB can come back when Answer declined it for a small buffer; replacing the entry
  // keeps one per CDB.
  for (Entry& old : entries_) {
    if (old.cdb == e.cdb) {
      old = std::move(e);
      return;
    }
  }
  entries_.push_back(std::move(e));
}

// Zero means the command sends no data; nullopt means the length cannot be told, and PlanDataPhase
// then takes the whole buffer.
std::optional<size_t> DataOutLength(std::span<const uint8_t> cdb, const uint8_t* data,
                                    size_t capacity, const TargetFacts& facts) {
  if (cdb.empty()) return 0;
  const uint8_t* c = cdb.data();
  const size_t n = cdb.size();
  auto blocks = [&](uint64_t count) -> std::optional<size_t> {
    // Without a learned block length a count says nothing about bytes; with 512 known, 8 blocks
    // are 4096 bytes.
    if (facts.block_length() == 0) return std::nullopt;
    return static_cast<size_t>(count * facts.block_length());
  };
  switch (c[0]) {
    case op::kFormatUnit:  // a defect list only with FmtData; its header gives its length
      if ((c[1] & scsi::kFmtData) == 0) return 0;
      if (capacity < 4 || data == nullptr) return std::nullopt;
      // Bytes 2-3 exclude the 4-byte header: a value of 16 means 20 bytes in all.
      return 4 + size_t{scsi::GetBe16(data + 2)};
    case op::kReassignBlocks:  // the list header gives the length
      if (capacity < 4 || data == nullptr) return std::nullopt;
      return 4 + size_t{scsi::GetBe16(data + 2)};
    case op::kWrite6:
      if (facts.tape()) {
        const uint32_t count = scsi::GetBe24(c + 2);
        if ((c[1] & scsi::tape::kFixed) == 0) return count;  // variable block: the length in bytes
        return blocks(count);
      }
      // In this 6-byte form a count of 0 means 256 blocks, or 131072 bytes at 512 each. The 10-
      // and 12-byte forms take 0 as no data.
      return blocks(c[4] == 0 ? 256 : c[4]);
    case op::kWriteFilemarks:
    case op::kErase:
    case op::kRewind:
    case op::kSpace:
    case op::kStartStopUnit:
    case op::kPreventAllowMediumRemoval:
    case op::kTestUnitReady:
    case op::kSeek10:
      return 0;
    case op::kModeSelect6:
      return c[4];
    case op::kSendDiagnostic:
      return scsi::GetBe16(c + 3);
    case op::kWrite10:
    case op::kWriteAndVerify10:
      if (n < 10) return std::nullopt;
      return blocks(scsi::GetBe16(c + 7));
    case op::kVerify10:  // data only with BYTCHK
      if (n < 10) return std::nullopt;
      if ((c[1] & 0x02) == 0) return 0;
      return blocks(scsi::GetBe16(c + 7));
    case op::kWriteBuffer:
      if (n < 10) return std::nullopt;
      return scsi::GetBe24(c + 6);
    case op::kModeSelect10:
      if (n < 10) return std::nullopt;
      return scsi::GetBe16(c + 7);
    case op::kWrite12:
      if (n < 12) return std::nullopt;
      return blocks(scsi::GetBe32(c + 6));
    default:
      return std::nullopt;
  }
}

DataPhase PlanDataPhase(const ScsiCommand& command, const TargetFacts& facts) {
  DataPhase phase;
  if (command.data == nullptr || command.data_capacity == 0) return phase;
  if (command.direction == DataDirection::kToDevice) {
    phase.length = DataOutLength(command.cdb, command.data, command.data_capacity, facts)
                       .value_or(command.data_capacity);
    // With 512-byte blocks, a WRITE(10) of 8 blocks needs 4096 bytes: a 2048-byte buffer is an
    // overrun, while an 8192-byte one sends just the first 4096.
    phase.overrun = phase.length > command.data_capacity;
    if (phase.length > 0 && !phase.overrun) phase.direction = DataDirection::kToDevice;
  } else if (command.direction == DataDirection::kFromDevice) {
    // For reads the full buffer is offered, whatever the CDB asks for.
    phase.length = command.data_capacity;
    phase.direction = DataDirection::kFromDevice;
  }
  return phase;
}

bool IsLongCommand(std::span<const uint8_t> cdb) {
  return !cdb.empty() && (cdb[0] == op::kFormatUnit || cdb[0] == op::kErase);
}

SenseData FixedSense(std::span<const uint8_t> raw) {
  SenseData out{};
  // Bit 7 is a validity flag, not part of the response code, so F0h is handled as 70h.
  const uint8_t code = raw.empty() ? 0 : raw[0] & 0x7F;
  if ((code == 0x70 || code == 0x71) && raw.size() >= 3) {
    std::copy_n(raw.begin(), std::min(raw.size(), out.size()), out.begin());
    out[7] = static_cast<uint8_t>(out.size() - 8);  // what this copy holds, not the original
    return out;
  }
  if ((code == 0x72 || code == 0x73) && raw.size() >= 4) {
    // Descriptor format: key, ASC, ASCQ in bytes 1-3; descriptors from byte 8 (type, length,
    // body). Type 00h carries the information field, 04h the stream flags of a tape.
    out[0] = code == 0x72 ? 0x70 : 0x71;
    out[2] = raw[1] & 0x0F;
    out[7] = 0x0A;
    out[12] = raw[2];
    out[13] = raw[3];
    // The end is the smaller of the bytes received and the length the header claims. With fewer
    // than 8 bytes there is no length byte and the loop does not run.
    const size_t total = raw.size() >= 8 ? std::min(raw.size(), 8 + size_t{raw[7]}) : raw.size();
    for (size_t at = 8; at + 2 <= total;) {
      const uint8_t type = raw[at];
      const size_t length = raw[at + 1];
      // A descriptor cut short ends the walk; fields already copied are kept.
      if (at + 2 + length > total) break;
      const uint8_t* body = raw.data() + at + 2;
      if (type == 0x00 && length >= 10) {
        // 64-bit information; the fixed format holds its low 32 bits.
        if ((body[0] & 0x80) != 0) out[0] |= 0x80;
        // The 8-byte value starts at body byte 2, so its low half is body bytes 6-9.
        std::copy_n(body + 6, 4, out.begin() + 3);
      } else if (type == 0x04 && length >= 2) {
        out[2] |= body[1] & 0xE0;  // FILEMARK, EOM, ILI
      } else if (type == 0x02 && length >= 6) {
        std::copy_n(body + 2, 3, out.begin() + 15);  // sense-key specific
      }
      at += 2 + length;
    }
    return out;
  }
  // Empty, too short or unknown sense data is reported as key 04h, hardware error, so the caller
  // still gets well-formed sense.
  return BuildSense(SenseOf(0x04));
}

ScsiResult TransportFailed(TransportFailure failure) {
  return CheckCondition(
      SenseOf(key::kNotReady, 0x08, failure == TransportFailure::kTimeout ? 0x01 : 0x00));
}

}  // namespace zambios
