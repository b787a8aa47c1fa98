/*
 * Turns register-based driver calls into SCSI commands for the attached units and turns their
 * answers back into registers. Call checks the signature and passes the rest to Dispatch; nearly
 * all handlers start with Prepare, which finds the unit's slot and runs its bus scan once, then
 * issue commands through Run and end in Fail, Succeed or Finish. Two sense records in each slot
 * outlive a call: pending_sense waits for a pass-through REQUEST SENSE, while held_attention is a
 * medium change noticed along the way that a later transfer or pass-through must still report.
 * Shutdown closes the units and gives the interrupt vector back.
 */
#include "zambios/driver.h"

#include <algorithm>
#include <cstdio>

#include "zambios/disk_unit.h"
#include "zambios/real_units.h"
#include "zambios/sense.h"
#include "zambios/tape_unit.h"

namespace zambios {
namespace {

// CL could carry up to 255, so BlockTransfer refuses disk counts above this limit before it sends
// any command.
constexpr uint8_t kMaxDiskBlocksPerCall = 128;

std::string Hex2(uint8_t v) {
  char buf[4];
  std::snprintf(buf, sizeof(buf), "%02X", v);
  return buf;
}

// An address packs the channel in bits 7-6, the target in bits 5-3 and the LUN in bits 2-0. 53h is
// 01 010 011 in binary and reads "1.2.3".
std::string AddressText(uint8_t address) {
  return std::to_string(address >> 6) + "." + std::to_string((address >> 3) & 7) + "." +
         std::to_string(address & 7);
}

bool IsAttention(const ScsiResult& r) {
  return r.status == kStatusCheckCondition && r.sense_key() == key::kUnitAttention;
}

// Gives key/ASC/ASCQ from fixed-format sense, so a medium change reads "06/28/00". The mask drops
// the filemark, end-of-medium and incorrect-length flags, which share byte 2 with the key.
std::string SenseText(const SenseData& s) {
  return Hex2(s[2] & 0x0F) + "/" + Hex2(s[12]) + "/" + Hex2(s[13]);
}

}  // namespace

// Builds one unit for each configured entry but sends no command to it; that waits for Prepare.
// When two entries share an address, the later one replaces the earlier in AttachUnit.
HostAdapterDriver::HostAdapterDriver(const DriverConfig& config)
    : present_(config.present), adapters_(config.adapters) {
  if (!config.log.empty()) {
    std::string why;
    log_.Open(config.log, &why);  // a log that cannot be opened only costs the log
  }
  if (!config.driver_file.empty()) bus_times_ = ReadBusTimes(config.driver_file);
  // The closure holds this, so the driver must stay at one address for as long as units can log
  // through it. Install keeps it on the heap for that reason too.
  LogLine line = [this](const std::string& text) { log_.Line(text); };
  for (const UnitConfig& u : config.units) {
    std::unique_ptr<ScsiUnit> unit;
    // A real unit is chosen ahead of the device type, so a real tape drive goes through
    // MakeRealUnit and not TapeUnit. Whatever is neither real nor a tape, a CD-ROM type included,
    // becomes a DiskUnit.
    if (u.real.kind != RealUnitKind::kNone) {
      unit = MakeRealUnit(u.real, line);
    } else if (u.type == DeviceType::kTape) {
      unit = std::make_unique<TapeUnit>(u, line);
    } else {
      unit = std::make_unique<DiskUnit>(u, line);
    }
    AttachUnit(u.address(), std::move(unit));
  }
  log_.Line("driver started: " + std::to_string(adapters_) + " adapter(s), " +
            std::to_string(slots_.size()) + " unit(s), bus on " +
            std::to_string(bus_times_.bus_on) + ", bus off " + std::to_string(bus_times_.bus_off) +
            (present_ ? "" : ", absent"));
}

HostAdapterDriver::~HostAdapterDriver() { Shutdown(); }

HostAdapterDriver& HostAdapterDriver::Install(pc::Pc& machine, const DriverConfig& config) {
  auto driver = std::make_unique<HostAdapterDriver>(config);
  HostAdapterDriver& self = *driver;
  self.interrupts_ = &machine.interrupts();
  // The old handler must be read before Set replaces it. Otherwise previous_ would be this
  // driver's own handler, and a call without the signature would call itself without end.
  self.previous_ = machine.interrupts().Get(kDriverInterrupt);
  machine.interrupts().Set(kDriverInterrupt, [&self](pc::Registers& r) { self.Call(r); });
  // Moving the unique_ptr hands over ownership without moving the object, so self, which the
  // handler captured and the caller receives, stays valid while the machine keeps the driver.
  machine.Install(std::move(driver));
  return self;
}

// Runs its work once: the machine may call it first and the destructor calls it again. A driver
// that was never installed has no interrupts_, so only its units are closed.
void HostAdapterDriver::Shutdown() {
  if (shut_down_) return;
  shut_down_ = true;
  for (auto& [address, slot] : slots_) slot.unit->Close();
  if (interrupts_) interrupts_->Set(kDriverInterrupt, previous_);
  interrupts_ = nullptr;
}

// The slot starts afresh, so a replaced unit's scan result, pending sense and held attention are
// dropped and the new unit is scanned on its first use.
void HostAdapterDriver::AttachUnit(uint8_t address, std::unique_ptr<ScsiUnit> unit) {
  Slot slot;
  slot.unit = std::move(unit);
  slots_[address] = std::move(slot);
}

HostAdapterDriver::Slot* HostAdapterDriver::Find(uint8_t address) {
  // The channel is checked against the adapter count before the lookup. With one adapter, address
  // 40h (channel 1) finds nothing even when a unit was attached there.
  if ((address >> 6) >= adapters_) return nullptr;
  const auto it = slots_.find(address);
  return it == slots_.end() ? nullptr : &it->second;
}

HostAdapterDriver::Slot* HostAdapterDriver::Prepare(uint8_t address, DriverRequest& r) {
  return Prepare(Find(address), r);
}

// The returned slot has been scanned, so its tape flag and device type can be relied on. On null,
// r already holds the error and the caller just returns. The scan calls Execute directly and not
// Run, so a successful scan leaves no mark in the trace of the call that caused it.
HostAdapterDriver::Slot* HostAdapterDriver::Prepare(Slot* slot, DriverRequest& r) {
  if (!slot) {
    Fail(r, err::kUnitNotDetected);
    return nullptr;
  }
  if (slot->scanned) return slot;
  // The bus scan a real driver runs at start, done when a unit is first used: INQUIRY for the
  // device type, TEST UNIT READY to take the power-on unit attention.
  uint8_t inquiry[scsi::kInquiryLength] = {};
  const scsi::Cdb6 cdb = scsi::Inquiry();
  ScsiCommand c{cdb, inquiry, sizeof(inquiry), DataDirection::kFromDevice, Origin::kDriverFunction};
  const ScsiResult answer = slot->unit->Execute(c);
  if (!answer.good()) {
    // A configured unit that cannot answer now (a real target out of reach) is still there:
    // it fails the call as the command would (02h not ready for a transport failure), and the
    // scan runs again on the next call. Only an empty address is FFh.
    if (log_.enabled()) {
      trace_.cdb = HexBytes(std::span<const uint8_t>(cdb));
      trace_.length = sizeof(inquiry);
      if (answer.status == kStatusCheckCondition) trace_.sense = SenseText(answer.sense);
    }
    // Kept so that a pass-through REQUEST SENSE can fetch the reason although the slot is still
    // unscanned; see kept_sense in PassThrough.
    if (answer.status == kStatusCheckCondition) slot->pending_sense = answer.sense;
    Fail(r, ErrorCode(answer, false));
    return nullptr;
  }
  namespace peripheral = scsi::peripheral;
  const uint8_t type = inquiry[0] & peripheral::kTypeBits;
  slot->tape = type == peripheral::kSequentialAccess;
  // 80h only for a disk or an optical memory device with a removable medium: a tape stays 01h
  // and other types (a CD-ROM drive, 05h) keep their own, whatever their removable bit says.
  const bool removable = (inquiry[1] & scsi::kRemovableMedium) != 0 &&
                         (type == peripheral::kDirectAccess || type == peripheral::kOpticalMemory);
  slot->device_type = slot->tape                          ? devtype::kTape
                      : removable                         ? devtype::kRemovable
                      : type == peripheral::kDirectAccess ? devtype::kDisk
                                                          : type;
  const scsi::Cdb6 tur = scsi::TestUnitReady();
  // Its answer is the power-on report being taken; nothing to act on.
  static_cast<void>(slot->unit->Execute(
      ScsiCommand{tur, nullptr, 0, DataDirection::kNone, Origin::kDriverFunction}));
  slot->scanned = true;
  return slot;
}

// Sends one command for the driver itself and drops any sense kept for the program. When a call
// runs several commands, the trace shows the last CDB, while its sense text is that of the last
// one that ended in CHECK CONDITION.
ScsiResult HostAdapterDriver::Run(Slot& slot, std::span<const uint8_t> cdb, uint8_t* data,
                                  size_t capacity, DataDirection direction, Origin origin,
                                  bool continues_call) {
  if (log_.enabled()) {
    trace_.cdb = HexBytes(cdb);
    trace_.length = capacity;
  }
  ScsiResult r =
      slot.unit->Execute(ScsiCommand{cdb, data, capacity, direction, origin, continues_call});
  slot.pending_sense.reset();  // the driver's own calls fetch their sense themselves
  if (log_.enabled() && r.status == kStatusCheckCondition) trace_.sense = SenseText(r.sense);
  return r;
}

// Expects a failed result; a good one would come out as general failure. Host errors are tested
// first, since sense means something only after a CHECK CONDITION. The tape flag matters in one
// case: not ready with ASC 3Ah (no medium) is 09h on a tape and 02h elsewhere.
uint8_t HostAdapterDriver::ErrorCode(const ScsiResult& r, bool tape) {
  if (r.host == HostStatus::kNoDevice) return err::kUnitNotDetected;
  if (r.host == HostStatus::kOverrun) return err::kGeneralFailure;
  if (r.status != kStatusCheckCondition) return err::kGeneralFailure;
  switch (r.sense_key()) {
    case key::kNoSense:
      if (r.filemark()) return err::kFilemark;
      if (r.end_of_medium()) return err::kEarlyWarning;
      return err::kGeneralFailure;
    case key::kNotReady:
      return tape && r.asc() == 0x3A ? err::kNoCartridge : err::kNotReady;
    case key::kIllegalRequest:
      // ASC 20h (invalid operation code) and 24h (invalid field in CDB) blame the command itself.
      // Other refusals, such as 21h for a block out of range, become 0Ch.
      return r.asc() == 0x20 || r.asc() == 0x24 ? err::kInvalidCommand : err::kGeneralFailure;
    case key::kUnitAttention:
      return err::kMediaChanged;
    case key::kDataProtect:
      return err::kWriteProtect;
    case key::kBlankCheck:
      return err::kBlankCheck;
    case key::kVolumeOverflow:
      return err::kEndOfMedium;
    default:
      return err::kGeneralFailure;
  }
}

void HostAdapterDriver::Fail(DriverRequest& r, uint8_t code) {
  r.carry = true;
  // Writes all of AX, so AH becomes 0 and the unit number in AL is lost. A handler must read what
  // it needs from AX before it fails or succeeds.
  r.ax = code;
}

void HostAdapterDriver::Succeed(DriverRequest& r) {
  r.carry = false;
  r.ax = 0;
}

void HostAdapterDriver::Finish(DriverRequest& r, const ScsiResult& result, bool tape) {
  if (result.good()) {
    Succeed(r);
  } else {
    Fail(r, ErrorCode(result, tape));
  }
}

void HostAdapterDriver::Call(DriverRequest& r) {
  if (r.si != kSignature) {
    if (previous_) previous_(r);  // the equipment-list service; DI untouched
    return;
  }
  // Copied before Dispatch because the answer overwrites AX, and the log line below still needs
  // the function and the unit.
  const uint8_t function = r.ah();
  const uint8_t unit = r.al();
  if (log_.enabled()) trace_ = Trace{};
  if (!present_) {
    if (function == fn::kPresent) {
      if (previous_) previous_(r);
    } else {
      Fail(r, err::kUnitNotDetected);
    }
    return;
  }
  Dispatch(r, function);
  if (log_.enabled() && function != fn::kSelectChannel) {
    // Pass-through takes its channel from the last FEh call. With channel 1 and AL = 90h the low
    // six bits are 10h, so the address is 50h, logged as "1.2.0". Other functions carry the full
    // address in AL.
    const uint8_t address =
        function == fn::kPassThrough ? static_cast<uint8_t>(channel_ * 64 + (unit & 0x3F)) : unit;
    std::string line = Hex2(function) + "h " +
                       (function == fn::kPresent ? std::string("-") : AddressText(address)) +
                       " cdb " + trace_.cdb + " len " + std::to_string(trace_.length) + " -> " +
                       (r.carry ? "error " + Hex2(r.al()) + "h" : std::string("ok"));
    if (!trace_.sense.empty()) line += " sense " + trace_.sense;
    log_.Line(line);
  } else if (log_.enabled()) {
    log_.Line("FEh channel " + std::to_string(channel_));
  }
}

void HostAdapterDriver::Dispatch(DriverRequest& r, uint8_t function) {
  switch (function) {
    case fn::kPresent:
      r.di = kSignature;
      r.set_cl(adapters_);
      r.ax = 0x3400;
      r.carry = false;
      return;
    case fn::kRead:
    case fn::kWrite:
      return BlockTransfer(r, function == fn::kWrite);
    case fn::kUnitInfo:
      return UnitInfo(r);
    case fn::kControl:
      return Control(r);
    case fn::kFormat:
      return Format(r);
    case fn::kLock:
      return Lock(r);
    case fn::kRewind:
    case fn::kErase:
    case fn::kWriteFilemarks:
    case fn::kRetension:
    case fn::kSetBlockSize:
      return TapeFunction(r, function);
    case fn::kSelectChannel:
      channel_ = r.al();
      r.carry = false;
      return;
    case fn::kPassThrough:
      return PassThrough(r);
    default:
      return Fail(r, err::kInvalidCommand);
  }
}

// Gets the block size and last block by falling back from one source to the next: the MODE SENSE
// block descriptor, then READ BLOCK LIMITS for a tape or READ CAPACITY for a disk. On nullopt,
// *failure holds the answer to turn into an error code.
std::optional<HostAdapterDriver::Figures> HostAdapterDriver::ReadFigures(Slot& slot,
                                                                         ScsiResult* failure) {
  uint8_t mode[12] = {};
  ScsiResult r = Run(slot, scsi::ModeSense6(0, scsi::PageControl::kCurrent, sizeof(mode)), mode,
                     sizeof(mode), DataDirection::kFromDevice);
  // A real disk without MODE SENSE(6) (common behind USB bridges) still has READ CAPACITY.
  const bool no_mode_sense =
      !slot.tape && r.status == kStatusCheckCondition && r.sense_key() == key::kIllegalRequest;
  if (no_mode_sense) {
    mode[3] = 0;  // no block descriptor
  } else if (!r.good()) {
    *failure = r;
    return std::nullopt;
  }
  // The 4-byte header gives the descriptor length in byte 3. In the descriptor after it, bytes 5-7
  // hold the block count and bytes 9-11 the block length. A count of 010000h gives last block
  // FFFFh. 0 and FFFFFFh don't state a usable count, so they go on to the other sources.
  const uint32_t bd_blocks = mode[3] == 8 ? scsi::GetBe24(mode + 5) : 0;
  if (mode[3] == 8 && bd_blocks > 0 && bd_blocks < 0xFFFFFF) {
    return Figures{static_cast<uint16_t>(scsi::GetBe24(mode + 9)), bd_blocks - 1};
  }
  if (slot.tape) {
    // A real tape drive leaves the block count at 0: the block length comes from the
    // descriptor, or from READ BLOCK LIMITS when its limits are equal (fixed blocks only).
    // A count of FFFFFFh (a tape that long or longer) is the capped last block.
    if (mode[3] == 8 && (bd_blocks == 0 || bd_blocks == 0xFFFFFF)) {
      uint32_t length = scsi::GetBe24(mode + 9);
      if (length == 0) {
        uint8_t limits[6] = {};
        const ScsiResult l = Run(slot, scsi::tape::ReadBlockLimits(), limits, sizeof(limits),
                                 DataDirection::kFromDevice);
        if (l.good() && scsi::GetBe24(limits + 1) == scsi::GetBe16(limits + 4))
          length = scsi::GetBe16(limits + 4);
      }
      // The length is answered in the 16-bit AX, so one that is 0 or doesn't fit is not accepted.
      if (length > 0 && length <= 0xFFFF) {
        return Figures{static_cast<uint16_t>(length), bd_blocks};
      }
    }
    *failure = r;
    // The MODE SENSE answer stored as the failure may itself be good here, only without a usable
    // length. ErrorCode then makes it a general failure.
    return std::nullopt;
  }
  uint8_t capacity[8] = {};
  r = Run(slot, scsi::ReadCapacity10(), capacity, sizeof(capacity), DataDirection::kFromDevice);
  if (!r.good()) {
    *failure = r;
    return std::nullopt;
  }
  // READ CAPACITY answers the last block rather than the count, so nothing is subtracted. The cap
  // keeps the number within the 24 bits of CH:DX.
  return Figures{static_cast<uint16_t>(scsi::GetBe32(capacity + 4)),
                 std::min<uint32_t>(scsi::GetBe32(capacity), 0xFFFFFF)};
}

// Repeats the command once only. A second unit attention in a row goes back to the caller as the
// result, while the first stays in held_attention.
ScsiResult HostAdapterDriver::RunPastAttention(Slot& slot, std::span<const uint8_t> cdb) {
  ScsiResult t = Run(slot, cdb, nullptr, 0, DataDirection::kNone);
  if (IsAttention(t)) {
    slot.held_attention = t.sense;
    t = Run(slot, cdb, nullptr, 0, DataDirection::kNone);
  }
  return t;
}

void HostAdapterDriver::BlockTransfer(DriverRequest& r, bool write) {
  Slot* slot = Prepare(r.al(), r);
  if (!slot) return;
  auto* buffer = static_cast<uint8_t*>(r.es_bx);
  const DataDirection direction = write ? DataDirection::kToDevice : DataDirection::kFromDevice;
  // The report is given before any command is sent, so no data moves. Clearing it first lets the
  // program's retry go through.
  if (slot->held_attention) {
    slot->held_attention.reset();
    Fail(r, err::kMediaChanged);
    r.set_cl(0);
    return;
  }
  if (slot->tape) {
    const uint32_t count = r.cx;
    uint8_t mode[12] = {};
    ScsiResult m = Run(*slot, scsi::ModeSense6(0, scsi::PageControl::kCurrent, sizeof(mode)), mode,
                       sizeof(mode), DataDirection::kFromDevice);
    if (!m.good()) {
      Fail(r, ErrorCode(m, true));
      r.set_cl(0);
      return;
    }
    // The current block length sizes the data phase: 4 blocks of 512 bytes make 2048. It is read
    // anew for each transfer because function 10h or a pass-through may have changed it.
    const size_t bytes = static_cast<size_t>(count) * scsi::GetBe24(mode + 9);
    const scsi::Cdb6 cdb = write ? scsi::tape::Write6(count, true) : scsi::tape::Read6(count, true);
    const ScsiResult t =
        Run(*slot, cdb, buffer, buffer ? bytes : 0, direction, Origin::kDriverFunction, true);
    Finish(r, t, true);
    // The information field counts the blocks not done. With 10 requested and a filemark after 7,
    // the residue is 3 and CL answers 3; an end of medium at the same place answers the 7 done.
    // Without valid information the whole request counts as not done.
    const uint32_t residue = t.info_valid() ? std::min(t.information(), count) : count;
    uint8_t cl = 0;
    if (r.carry && (r.al() == err::kFilemark || r.al() == err::kBlankCheck)) {
      cl = static_cast<uint8_t>(residue);
    } else if (r.carry && r.al() == err::kEndOfMedium) {
      cl = static_cast<uint8_t>(count - residue);
    }
    r.set_cl(cl);
    return;
  }
  const uint8_t count = r.cl();
  const uint32_t first = (uint32_t{r.ch()} << 16) | r.dx;
  // A count of 0 is refused here, not taken as 256 the way READ(6) would.
  if (count == 0 || count > kMaxDiskBlocksPerCall) return Fail(r, err::kInvalidCommand);
  ScsiResult failure;
  const auto figures = ReadFigures(*slot, &failure);
  if (!figures) {
    Fail(r, ErrorCode(failure, false));
    r.set_cl(0);
    return;
  }
  const scsi::Cdb10 cdb = write ? scsi::Write10(first, count) : scsi::Read10(first, count);
  const ScsiResult t =
      Run(*slot, cdb, buffer, buffer ? size_t{count} * figures->block_size : 0, direction);
  Finish(r, t, false);
  uint8_t done = 0;
  // For a disk the information field names the failing block. With first 100, count 8 and
  // information 103, CL answers 3. Testing against first before subtracting prevents an unsigned
  // wrap, and a block outside the request counts as none done.
  if (r.carry && t.info_valid() && t.information() >= first && t.information() - first < count) {
    done = static_cast<uint8_t>(t.information() - first);
  }
  r.set_cl(done);
}

void HostAdapterDriver::UnitInfo(DriverRequest& r) {
  Slot* slot = Prepare(r.al(), r);
  if (!slot) return;
  const uint8_t selector = r.bl();
  if (selector > 2) return Fail(r, err::kInvalidCommand);
  ScsiResult failure;
  auto figures = ReadFigures(*slot, &failure);
  if (!figures && IsAttention(failure)) {
    slot->held_attention = failure.sense;  // news for the transfers, not for the figures
    figures = ReadFigures(*slot, &failure);
  }
  if (!figures && selector != 1) return Fail(r, ErrorCode(failure, slot->tape));
  // Only selector 1 can get here without figures, and it then answers zeros. The last block is
  // split below: 012345h gives CH 01h and DX 2345h.
  const Figures f = figures.value_or(Figures{});
  r.carry = false;
  r.ax = f.block_size;
  r.set_bl(slot->device_type);
  r.set_ch(static_cast<uint8_t>(f.last_block >> 16));
  r.dx = static_cast<uint16_t>(f.last_block);
}

void HostAdapterDriver::Control(DriverRequest& r) {
  Slot* slot = Prepare(r.al(), r);
  if (!slot) return;
  if (slot->tape) return Finish(r, RunPastAttention(*slot, scsi::TestUnitReady()), true);
  switch (r.bl()) {
    case 0: {
      // Cleared before the command runs, so the old report is gone even when the load fails.
      slot->held_attention.reset();  // the load takes the report
      return Finish(r, Run(*slot, scsi::StartStopUnit(true, true)), false);
    }
    case 6: {
      const ScsiResult t = Run(*slot, scsi::StartStopUnit(false, true));
      // Every failed eject becomes 0Ch, without going through ErrorCode, which would give other
      // codes for some of them.
      return t.good() ? Succeed(r) : Fail(r, err::kGeneralFailure);
    }
    case 9:
      // Runs without the retry, so a unit attention found here fails this call with 04h and is not
      // held for later.
      return Finish(r, Run(*slot, scsi::TestUnitReady()), false);
    case 12:
      return Finish(r, RunPastAttention(*slot, scsi::StartStopUnit(false, false)), false);
    default:
      return Fail(r, err::kInvalidCommand);
  }
}

void HostAdapterDriver::Format(DriverRequest& r) {
  Slot* slot = Prepare(r.al(), r);
  if (!slot) return;
  if (slot->tape) return Fail(r, err::kInvalidCommand);
  // FORMAT UNIT without a defect list, CL as the interleave.
  const ScsiResult t = Run(*slot, scsi::FormatUnit(false, false, r.cl()), nullptr, 0,
                           DataDirection::kNone, Origin::kDriverFormat);
  // ErrorCode would make 03h of ASC 20h or 24h, so an illegal request is caught first and answered
  // as 0Ch.
  if (!t.good() && t.status == kStatusCheckCondition && t.sense_key() == key::kIllegalRequest) {
    return Fail(r, err::kGeneralFailure);  // the drive has no such format
  }
  Finish(r, t, false);
}

void HostAdapterDriver::Lock(DriverRequest& r) {
  Slot* slot = Prepare(r.al(), r);
  if (!slot) return;
  // Only CL = 1 locks; any other value unlocks.
  const bool prevent = r.cl() == 1;
  // Unlocking always succeeds: a medium-change report on the way is kept for later.
  const scsi::Cdb6 cdb = scsi::PreventAllowMediumRemoval(prevent);
  const ScsiResult t = prevent ? Run(*slot, cdb) : RunPastAttention(*slot, cdb);
  if (!t.good() && !prevent) return Fail(r, err::kGeneralFailure);
  Finish(r, t, slot->tape);
}

void HostAdapterDriver::TapeFunction(DriverRequest& r, uint8_t function) {
  Slot* slot = Prepare(r.al(), r);
  if (!slot) return;
  if (!slot->tape) return Fail(r, err::kInvalidCommand);
  ScsiResult t;
  switch (function) {
    case fn::kRewind:
      t = Run(*slot, scsi::tape::Rewind());
      break;
    case fn::kErase:
      // The first rewind makes the erase start at the beginning of the tape, and the last one
      // returns there. Each step needs the one before it to succeed, so a unit attention on the
      // first rewind fails the call with nothing erased.
      t = Run(*slot, scsi::tape::Rewind());
      if (t.good()) t = Run(*slot, scsi::tape::Erase(true));
      if (t.good()) t = Run(*slot, scsi::tape::Rewind());
      break;
    case fn::kWriteFilemarks: {
      const uint8_t count = r.cl();
      t = Run(*slot, scsi::tape::WriteFilemarks(count));
      Finish(r, t, true);
      // Without valid information the residue is 0, the opposite of the tape transfer's choice.
      // With 3 filemarks asked and a residue of 1, an end of medium answers CL = 2. The early
      // return also leaves held_attention alone, since this function doesn't bring the tape to its
      // beginning.
      const uint32_t residue = t.info_valid() ? std::min<uint32_t>(t.information(), count) : 0;
      r.set_cl(r.carry && r.al() == err::kEndOfMedium ? static_cast<uint8_t>(count - residue) : 0);
      return;
    }
    case fn::kRetension:
      t = Run(*slot, scsi::tape::LoadUnload(true, true));
      break;
    default: {  // block size: a list of the header and a block descriptor with the length
      // Byte 3 announces the 8-byte descriptor, and the block length goes in bytes 9-11. BX =
      // 0200h is stored as 00 02 00.
      uint8_t list[12] = {0, 0, 0, 8};
      scsi::PutBe24(list + 9, r.bx);
      t = Run(*slot, scsi::ModeSelect6(sizeof(list), false), list, sizeof(list),
              DataDirection::kToDevice);
      break;
    }
  }
  // A tape that has been brought to its beginning is a known position: a cartridge change
  // taken on the way (unit information, ready check) is old news for the transfers after it.
  if (t.good() && function != fn::kSetBlockSize) slot->held_attention.reset();
  Finish(r, t, true);
}

void HostAdapterDriver::PassThrough(DriverRequest& r) {
  const uint8_t address = static_cast<uint8_t>(channel_ * 64 + (r.al() & 0x3F));
  const bool to_device = (r.al() & 0x80) != 0;
  const uint8_t cdb_length = r.dl();
  const auto* cdb = static_cast<const uint8_t*>(r.ds_di);
  // The address above is cut to 8 bits, so channel 4 would wrap round to channel 0 and reach the
  // wrong unit without this test.
  if (channel_ > 3) return Fail(r, err::kUnitNotDetected);
  // The sense of a failed bus scan is answered without scanning again: a target out of reach
  // would cost the REQUEST SENSE another full wait and lose the sense.
  Slot* slot = Find(address);
  const bool kept_sense = slot && !slot->scanned && slot->pending_sense && cdb && cdb_length == 6 &&
                          cdb[0] == scsi::op::kRequestSense;
  if (!kept_sense) slot = Prepare(slot, r);
  if (!slot) return;
  if (!cdb || (cdb_length != 6 && cdb_length != 10 && cdb_length != 12)) {
    return Fail(r, err::kInvalidCommand);
  }
  const std::span<const uint8_t> span(cdb, cdb_length);
  auto* buffer = static_cast<uint8_t*>(r.es_bx);
  // A null buffer counts as size 0 whatever CX says.
  const size_t capacity = buffer ? r.cx : 0;
  if (log_.enabled()) {
    trace_.cdb = HexBytes(span);
    trace_.length = capacity;
  }
  if (cdb[0] == scsi::op::kRequestSense && slot->pending_sense) {
    // REQUEST SENSE after a CHECK CONDITION: the sense kept for this unit, then cleared.
    const SenseData sense = *slot->pending_sense;
    slot->pending_sense.reset();
    const size_t allocation = cdb[4] == 0 ? 4 : cdb[4];
    const size_t phase = std::min(allocation, sense.size());
    // Tested before the copy. At least one byte is always due, so a null buffer, with capacity 0,
    // fails here and is never written to.
    if (phase > capacity) return Fail(r, err::kGeneralFailure);
    std::copy(sense.begin(), sense.begin() + static_cast<std::ptrdiff_t>(phase), buffer);
    return Succeed(r);
  }
  slot->pending_sense.reset();
  // The program's command is not sent; it has to fetch the sense and issue the command again.
  // INQUIRY and REQUEST SENSE pass because SCSI doesn't fail them for a unit attention, and the
  // report stays held.
  if (slot->held_attention && cdb[0] != scsi::op::kInquiry && cdb[0] != scsi::op::kRequestSense) {
    slot->pending_sense = slot->held_attention;
    slot->held_attention.reset();
    return Fail(r, err::kNotReady);  // 02h: the unit attention's sense is waiting
  }
  // Calls Execute directly because Run is for the driver's own commands and would discard the
  // sense that must be kept for the program.
  const ScsiResult t = slot->unit->Execute(ScsiCommand{
      span, buffer, capacity, to_device ? DataDirection::kToDevice : DataDirection::kFromDevice,
      Origin::kPassThrough});
  if (t.good()) return Succeed(r);
  if (t.status == kStatusCheckCondition) {
    slot->pending_sense = t.sense;
    if (log_.enabled()) trace_.sense = SenseText(t.sense);
    return Fail(r, err::kNotReady);  // 02h: sense data is waiting
  }
  Fail(r, ErrorCode(t, slot->tape));
}

}  // namespace zambios
