/*
 * Plays a host-adapter driver in memory: an interrupt handler takes each signed call, logs its
 * registers, CDB and outgoing data, lets the answering code change the registers, then logs the
 * result beside them. Answers are chosen in layers: channel selection, register-level scripts,
 * presence of the driver, then the addressed unit. Block functions and pass-through commands work
 * on the same image and failure list, so what one writes or uses up the other sees. A pass-through
 * that ends in CHECK CONDITION leaves its sense in the unit, where REQUEST SENSE collects it once
 * and another well-formed command discards it.
 */
#include "tests/support/recording_driver.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "scsi/bytes.h"

namespace zamtest {
namespace {

namespace op = scsi::op;
namespace err = zambios::err;

// Writing the whole of AX clears AH. CL is untouched, so callers that report a count set it
// afterwards.
void Fail(pc::Registers& r, uint8_t code) {
  r.carry = true;
  r.ax = code;
}

void Succeed(pc::Registers& r) {
  r.carry = false;
  r.ax = 0;
}

// Copies at most `limit` bytes of an answer into the buffer.
void Give(pc::Registers& r, const std::vector<uint8_t>& answer, size_t limit) {
  // A short answer leaves the rest of the buffer as it was. With a limit of 0 nothing is copied,
  // which is how a null ES:BX stays unused.
  const size_t n = std::min(answer.size(), limit);
  if (n > 0) std::memcpy(r.es_bx, answer.data(), n);
}

// The blocks a transfer command names; nullopt for other commands.
struct Range {
  uint32_t first = 0;
  uint32_t count = 0;
};
// Reads c[0] unchecked, so the caller must have refused an empty CDB.
std::optional<Range> TransferRange(const std::vector<uint8_t>& c) {
  switch (c[0]) {
    case op::kRead6:
    case op::kWrite6:
      if (c.size() < 6) return std::nullopt;
      // The 6-byte form has a 21-bit block number, hence the mask over the top three bits of byte
      // 1. A count of 0 means 256: 08 01 00 00 00 00 names 256 blocks from 10000h.
      return Range{scsi::GetBe24(&c[1]) & 0x1FFFFF, c[4] == 0 ? 256u : c[4]};
    case op::kRead10:
    case op::kWrite10:
    case op::kVerify10:
      if (c.size() < 10) return std::nullopt;
      // Here a count of 0 means no blocks, unlike the 6-byte form.
      return Range{scsi::GetBe32(&c[2]), scsi::GetBe16(&c[7])};
    default:
      return std::nullopt;
  }
}

// The page code a MODE SELECT parameter list carries behind its header and block descriptor.
std::optional<uint8_t> SelectedPage(const std::vector<uint8_t>& list) {
  if (list.size() < 4) return std::nullopt;
  // Byte 3 is the length of the block descriptors behind the 4-byte header: with 8 there, the page
  // starts at 12.
  const size_t at = 4u + list[3];
  if (at >= list.size()) return std::nullopt;
  return static_cast<uint8_t>(list[at] & 0x3F);
}

// The driver error code a failed block function answers for a sense, as the driver maps it.
uint8_t ErrorCodeOf(const Sense& s) {
  // Used for the driver's own block functions only; a pass-through reports 02h whatever the sense
  // key.
  switch (s.key) {
    case 0x02:
      return err::kNotReady;
    case 0x05:
      return s.asc == 0x20 || s.asc == 0x24 ? err::kInvalidCommand : err::kGeneralFailure;
    case 0x06:
      return err::kMediaChanged;
    case 0x07:
      return err::kWriteProtect;
    default:
      return err::kGeneralFailure;
  }
}

std::vector<uint8_t> DefaultInquiry(uint8_t device_type) {
  std::vector<uint8_t> data(36, ' ');
  // The removable type is the driver's own figure, not a SCSI peripheral type, so it is reported
  // as type 00h with the removable bit in byte 1.
  data[0] = device_type == zambios::devtype::kRemovable ? 0x00 : device_type;
  data[1] = device_type == zambios::devtype::kRemovable || device_type == 0x05 ? 0x80 : 0x00;
  data[2] = 0x02;
  data[3] = 0x02;
  // Additional length: the bytes after this one, 36 - 5.
  data[4] = 31;
  data[5] = data[6] = data[7] = 0;
  // 8 bytes of vendor, 16 of product and 4 of revision fill bytes 8 to 35 exactly, without the
  // terminating null.
  std::memcpy(&data[8], "ZAMTEST RECORDED UNIT   1.00", 28);
  return data;
}

}  // namespace

std::vector<uint8_t> SenseBytes(const Sense& s, std::optional<uint32_t> information) {
  std::vector<uint8_t> bytes(18, 0);
  // Bit 7 marks the information field as valid; block 42 then stands in bytes 3 to 6 as 00 00 00
  // 2A.
  bytes[0] = information ? 0xF0 : 0x70;
  bytes[2] = s.key & 0x0F;
  if (information) scsi::PutBe32(&bytes[3], *information);
  bytes[7] = 0x0A;
  bytes[12] = s.asc;
  bytes[13] = s.ascq;
  return bytes;
}

std::string HexBytes(const std::vector<uint8_t>& bytes) {
  std::string text;
  char hex[4];
  for (const uint8_t b : bytes) {
    std::snprintf(hex, sizeof hex, "%02X", b);
    if (!text.empty()) text += ' ';
    text += hex;
  }
  return text;
}

void DriverUnit::AnswerModeSense(uint8_t page, std::vector<uint8_t> data,
                                 std::optional<scsi::PageControl> control) {
  // Forms are 0 to 3, so -1 cannot collide with one. A second answer for the same key replaces the
  // first.
  mode_answers_[{page, control ? static_cast<int>(*control) : -1}] = std::move(data);
}

void DriverUnit::FailBlock(uint32_t block, Sense s, int times) {
  // Each operation code gets an entry with its own count: times = 1 allows one failure per code,
  // not one in total.
  for (const uint8_t opcode : {op::kRead6, op::kWrite6, op::kRead10, op::kWrite10, op::kVerify10}) {
    CommandFailure f;
    f.opcode = opcode;
    f.block = block;
    f.sense = s;
    f.times = times;
    failures.push_back(f);
  }
}

uint8_t DriverCall::address() const {
  if (function() == zambios::fn::kPassThrough) {
    // AL holds target and LUN in its low six bits and the data-out flag in bit 7, so the channel
    // supplies the rest: channel 1 with AL = 88h gives 64 + 8 = 48h.
    return static_cast<uint8_t>(channel * 64 + (in.al() & 0x3F));
  }
  return in.al();
}

void RecordingDriver::Install(pc::InterruptTable& vectors) {
  // The handler keeps a pointer to this object, which must stay alive and in place while the
  // vector can be called.
  vectors.Set(zambios::kDriverInterrupt, [this](pc::Registers& r) { Handle(r); });
}

DriverUnit& RecordingDriver::AddUnit(uint8_t address, uint32_t blocks, uint16_t block_size) {
  // Adding an address again resets its block size and image but keeps its scripted answers and
  // failures. References to units stay valid as others are added, since a map does not move its
  // elements.
  DriverUnit& u = units_[address];
  u.block_size = block_size;
  u.image.assign(static_cast<size_t>(blocks) * block_size, 0);
  return u;
}

DriverUnit& RecordingDriver::AnyUnit() {
  if (!any_unit_) any_unit_.emplace();
  return *any_unit_;
}

std::vector<DriverCall> RecordingDriver::CallsOf(uint8_t function) const {
  std::vector<DriverCall> out;
  for (const DriverCall& c : calls) {
    if (c.function() == function) out.push_back(c);
  }
  return out;
}

std::vector<DriverCall> RecordingDriver::Commands(uint8_t opcode) const {
  std::vector<DriverCall> out;
  for (const DriverCall& c : calls) {
    if (c.function() == zambios::fn::kPassThrough && c.opcode() == opcode) out.push_back(c);
  }
  return out;
}

std::vector<std::string> RecordingDriver::CdbTexts() const {
  std::vector<std::string> out;
  for (const DriverCall& c : calls) {
    if (c.function() == zambios::fn::kPassThrough) out.push_back(HexBytes(c.cdb));
  }
  return out;
}

// A unit with its own address wins over the catch-all unit; null means nothing answers there.
DriverUnit* RecordingDriver::Find(uint8_t address) {
  const auto it = units_.find(address);
  if (it != units_.end()) return &it->second;
  return any_unit_ ? &*any_unit_ : nullptr;
}

void RecordingDriver::Handle(pc::Registers& r) {
  if (r.si != zambios::kSignature) return;  // the equipment-list service leaves DI alone
  DriverCall call;
  // Copied before the answer overwrites the registers. The CDB and outgoing data are copied too,
  // since the caller may reuse its buffers.
  call.in = r;
  call.channel = channel;
  if (r.ah() == zambios::fn::kPassThrough && r.ds_di != nullptr) {
    const auto* cdb = static_cast<const uint8_t*>(r.ds_di);
    call.cdb.assign(cdb, cdb + r.dl());
    if ((r.al() & 0x80) != 0 && r.es_bx != nullptr) {
      const auto* data = static_cast<const uint8_t*>(r.es_bx);
      call.data_out.assign(data, data + r.cx);
    }
  }
  calls.push_back(call);
  // The logged entry is passed by reference, so nothing reached from here may add to calls.
  Answer(r, calls.back());
  calls.back().out = r;
}

void RecordingDriver::Answer(pc::Registers& r, const DriverCall& call) {
  const uint8_t function = r.ah();
  // Comes before the scripts, so a channel selection neither uses up a queued failure nor receives
  // the scripted reply.
  if (function == zambios::fn::kSelectChannel) {
    channel = r.al();
    r.carry = false;
    return;
  }
  // Tested before the standing reply: with both set, one call fails and later ones get the reply.
  if (fail_next_ax) {
    r.ax = *fail_next_ax;
    r.carry = true;
    fail_next_ax.reset();
    return;
  }
  if (reply) {
    r.ax = reply->ax;
    r.bx = reply->bx;
    r.cx = reply->cx;
    r.dx = reply->dx;
    r.di = reply->di;
    r.carry = reply->carry;
    return;
  }
  if (function == zambios::fn::kPresent) {
    if (!present) return;  // no driver: the vector returns DI unchanged
    r.di = zambios::kSignature;
    r.set_cl(adapters);
    r.ax = 0x3400;
    r.carry = false;
    return;
  }
  if (!present) return;
  // Branches off before the lookup in errors, because its AL is not a full address; its failures
  // are scripted per command instead.
  if (function == zambios::fn::kPassThrough) return PassThrough(r, call);
  DriverUnit* u = Find(r.al());
  if (u == nullptr) return Fail(r, err::kUnitNotDetected);
  if (const auto e = u->errors.find(function); e != u->errors.end()) {
    Fail(r, e->second.code);
    r.set_cl(e->second.cl);
    return;
  }
  // Success is the starting point; the cases below overwrite it with a failure or with their
  // result registers.
  Succeed(r);
  switch (function) {
    case zambios::fn::kRead:
    case zambios::fn::kWrite:
      return BlockCall(r, *u, function == zambios::fn::kWrite);
    case zambios::fn::kUnitInfo: {
      if (r.bl() > 2) return Fail(r, err::kInvalidCommand);
      const uint32_t last = u->last_block.value_or(u->LastBlock());
      r.ax = u->block_size;
      r.set_bl(u->device_type);
      // The last block is split into CH (bits 16 to 23) and DX (the low 16): 100000 = 186A0h gives
      // CH = 01h, DX = 86A0h.
      r.set_ch(static_cast<uint8_t>(last >> 16));
      r.dx = static_cast<uint16_t>(last);
      return;
    }
    case zambios::fn::kControl:
      return Control(r, *u);
    case zambios::fn::kFormat:
    case zambios::fn::kLock:
      return;
    case zambios::fn::kRewind:
    case zambios::fn::kErase:
    case zambios::fn::kWriteFilemarks:
    case zambios::fn::kRetension:
    case zambios::fn::kSetBlockSize:
      if (u->device_type != zambios::devtype::kTape) return Fail(r, err::kInvalidCommand);
      // The image keeps its bytes; only the division into blocks changes.
      if (function == zambios::fn::kSetBlockSize) u->block_size = r.bx;
      return;
    default:
      return Fail(r, err::kInvalidCommand);
  }
}

void RecordingDriver::Control(pc::Registers& r, DriverUnit& u) {
  const uint8_t code = r.bl();
  // Checked ahead of the scripted errors, so an error scripted for another code has no effect.
  if (code != 0 && code != 6 && code != 9 && code != 12) return Fail(r, err::kInvalidCommand);
  if (const auto e = u.control_errors.find(code); e != u.control_errors.end()) {
    Fail(r, e->second.code);
    r.set_cl(e->second.cl);
  }
}

void RecordingDriver::BlockCall(pc::Registers& r, DriverUnit& u, bool write) {
  const uint32_t first = (uint32_t{r.ch()} << 16) | r.dx;
  const uint32_t count = r.cl();
  if (count == 0 || count > 128) return Fail(r, err::kInvalidCommand);
  if (uint64_t{first} + count > u.blocks()) return Fail(r, err::kGeneralFailure);
  // A failing block of READ(10)/WRITE(10) fails the driver's own transfer as well, after the
  // blocks before it, with CL = the blocks done.
  uint32_t done = count;
  std::optional<Sense> failed;
  for (CommandFailure& f : u.failures) {
    // Only failures tied to a block count here; one scripted for the whole command affects
    // pass-throughs alone.
    if (f.opcode != (write ? op::kWrite10 : op::kRead10) || !f.block || f.times == 0) continue;
    // Each hit shortens the transfer, so the lowest failing block wins in any list order: for 5
    // blocks from 40 with failures at 43 and 42, done goes 5, 3, 2. Testing below first beforehand
    // keeps the subtraction from wrapping.
    if (*f.block < first || *f.block - first >= done) continue;
    done = *f.block - first;
    failed = f.sense;
  }
  auto* buffer = static_cast<uint8_t*>(r.es_bx);
  const size_t bytes = size_t{done} * u.block_size;
  if (bytes > 0) {
    if (write) {
      std::memcpy(u.block(first), buffer, bytes);
    } else {
      std::memcpy(buffer, u.block(first), bytes);
    }
  }
  if (failed) {
    // Counts drop only once the stopping block is known, so failures further along the range are
    // not used up. A negative count stays, meaning the failure is permanent.
    for (CommandFailure& f : u.failures) {
      if (f.opcode == (write ? op::kWrite10 : op::kRead10) && f.block == first + done &&
          f.times > 0) {
        --f.times;
      }
    }
    Fail(r, ErrorCodeOf(*failed));
    r.set_cl(static_cast<uint8_t>(done));
  }
}

void RecordingDriver::PassThrough(pc::Registers& r, const DriverCall& call) {
  DriverUnit* found = Find(call.address());
  if (found == nullptr) return Fail(r, err::kUnitNotDetected);
  DriverUnit& u = *found;
  const std::vector<uint8_t>& c = call.cdb;
  // Also guarantees that c[0] to c[5] exist for the code below.
  if (c.size() != 6 && c.size() != 10 && c.size() != 12) return Fail(r, err::kInvalidCommand);
  const size_t capacity = r.es_bx != nullptr ? r.cx : 0;
  const auto check = [&](const Sense& s, std::optional<uint32_t> information = {}) {
    u.pending_sense_ = SenseBytes(s, information);
    Fail(r, err::kNotReady);  // 02h: sense data is waiting
  };

  // Handled before the pending sense is cleared, which would otherwise lose what this command came
  // for.
  if (c[0] == op::kRequestSense) {
    const std::vector<uint8_t> answer = u.pending_sense_.value_or(u.sense);
    u.pending_sense_.reset();
    // An allocation length of 0 is taken as 4 bytes.
    Give(r, answer, std::min<size_t>(capacity, c[4] == 0 ? 4 : c[4]));
    return Succeed(r);
  }
  u.pending_sense_.reset();

  const std::optional<Range> range = TransferRange(c);
  const bool is_write = c[0] == op::kWrite6 || c[0] == op::kWrite10;
  // The sum is 64 bits wide because a 10-byte command can name block FFFFFFFFh, where 32 bits
  // would wrap. This check precedes the scripted failures, so a refused range uses none up.
  if (range && uint64_t{range->first} + range->count > u.blocks()) {
    return check(sense::kBlockOutOfRange);
  }
  // A scripted failure: one of the whole command first, else the lowest failing block of the
  // range, before which the blocks are transferred.
  std::optional<uint8_t> page;
  if (c[0] == op::kModeSense6) page = c[2] & 0x3F;
  if (c[0] == op::kModeSelect6) page = SelectedPage(call.data_out);
  CommandFailure* whole = nullptr;
  CommandFailure* at_block = nullptr;
  for (CommandFailure& f : u.failures) {
    // The page is unset for commands other than MODE SENSE and MODE SELECT, so a failure narrowed
    // to a page cannot match them.
    if (f.opcode != c[0] || f.times == 0 || (f.page && f.page != page)) continue;
    if (f.control && (c[0] != op::kModeSense6 || static_cast<int>(*f.control) != c[2] >> 6)) {
      continue;
    }
    if (!f.block) {
      if (whole == nullptr) whole = &f;
    } else if (range && *f.block >= range->first && *f.block - range->first < range->count &&
               (at_block == nullptr || *f.block < *at_block->block)) {
      at_block = &f;
    }
  }
  CommandFailure* failure = whole != nullptr ? whole : at_block;
  // VERIFY moves no data and needs no buffer, but can still fail at a block below.
  if (range && c[0] != op::kVerify10) {
    const uint32_t moved = whole != nullptr ? 0
                           : at_block       ? *at_block->block - range->first
                                            : range->count;
    const size_t bytes = size_t{moved} * u.block_size;
    // The buffer must hold the whole range even if a failure would stop the transfer early.
    // Returning here leaves the failure's count as it was.
    if (size_t{range->count} * u.block_size > capacity) {
      return Fail(r, err::kGeneralFailure);  // the buffer cannot take the transfer
    }
    auto* data = static_cast<uint8_t*>(r.es_bx);
    if (bytes > 0 && is_write) std::memcpy(u.block(range->first), data, bytes);
    if (bytes > 0 && !is_write) std::memcpy(data, u.block(range->first), bytes);
  }
  if (failure != nullptr) {
    if (failure->times > 0) --failure->times;
    // The block goes into the information field; a failure of the whole command has none, leaving
    // that field zero and not marked valid.
    return check(failure->sense, failure->block);
  }

  // Data has already moved by now, so reads and writes only report success.
  switch (c[0]) {
    case op::kTestUnitReady:
    case op::kModeSelect6:
    case op::kStartStopUnit:
    case op::kPreventAllowMediumRemoval:
    case op::kRead6:
    case op::kWrite6:
    case op::kRead10:
    case op::kWrite10:
    case op::kVerify10:
      return Succeed(r);
    case op::kInquiry:
      Give(r, u.inquiry.empty() ? DefaultInquiry(u.device_type) : u.inquiry,
           std::min<size_t>(capacity, c[4]));
      return Succeed(r);
    case op::kModeSense6: {
      // The page in this form, the page in any form, then the answer for every page.
      const auto page_code = static_cast<uint8_t>(c[2] & 0x3F);
      const int form = c[2] >> 6;
      // Page codes are masked to 3Fh, so none equals the every-page key. A page's own answer for
      // any form is preferred to an every-page answer for the exact form.
      for (const auto& key : {std::pair<uint8_t, int>{page_code, form},
                              {page_code, -1},
                              {kEveryPage, form},
                              {kEveryPage, -1}}) {
        const auto it = u.mode_answers_.find(key);
        if (it == u.mode_answers_.end()) continue;
        Give(r, it->second, std::min<size_t>(capacity, c[4]));
        return Succeed(r);
      }
      return check(sense::kInvalidField);
    }
    case op::kReadCapacity10: {
      std::vector<uint8_t> answer(8, 0);
      scsi::PutBe32(&answer[0], u.capacity_last_block.value_or(u.LastBlock()));
      scsi::PutBe32(&answer[4], u.capacity_block_length.value_or(u.block_size));
      Give(r, answer, capacity);
      return Succeed(r);
    }
    case op::kReassignBlocks: {
      const std::vector<uint8_t>& list = call.data_out;
      const size_t length = list.size() >= 4 ? scsi::GetBe16(&list[2]) : 0;
      // Stops at the shorter of the header's length and the bytes sent: 00 00 00 04 00 00 00 2A
      // yields just block 42.
      for (size_t at = 4; at + 4 <= list.size() && at + 4 <= 4 + length; at += 4) {
        const uint32_t block = scsi::GetBe32(&list[at]);
        u.reassigned.push_back(block);
        // Removes the block's failures for all operation codes; those without a block stay.
        // Erasing invalidates the failure pointers found above, which are not used after this.
        std::erase_if(u.failures, [&](const CommandFailure& f) { return f.block == block; });
      }
      return Succeed(r);
    }
    case op::kFormatUnit:
      // A scripted failure has returned earlier, so only successful formats are counted.
      ++u.formats;
      return Succeed(r);
    default:
      return check(sense::kInvalidOpcode);
  }
}

}  // namespace zamtest
