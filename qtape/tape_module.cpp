#include "qtape/tape_module.h"

#include <cstdio>

#include "zambios/driver_request.h"

namespace qtape {

namespace {

constexpr uint8_t kReadyCheck = 9;  // DriverControl code: is a cartridge loaded and ready
constexpr uint16_t kForcedBlockSize = 0x200;
constexpr uint16_t kForcedBlockShift = 9;
constexpr uint8_t kPresentAnswer = 0x34;  // AH of function 01h from a driver the module accepts
constexpr int kProbeAddresses = 31;       // targets 0-7 on channels 0-3, LUN 0; not 3.7

}  // namespace

TapeModule::TapeModule(pc::InterruptTable& vectors, pc::InterruptHandler printer_bios,
                       uint8_t digit, ModuleImage image)
    : vectors_(vectors),
      printer_bios_(std::move(printer_bios)),
      image_(std::move(image)),
      vector_(static_cast<uint8_t>(kFirstVector + digit)) {}

void TapeModule::Install(uint16_t psp_segment) {
  if (installed_) return;
  previous_vector_ = vectors_.Get(vector_);
  vectors_.Set(vector_, [this](pc::Registers& r) { Interrupt(r); });
  installed_ = true;
  psp_segment_ = psp_segment;
}

void TapeModule::Uninstall() {
  if (!installed_) return;
  vectors_.Set(vector_, previous_vector_);
  previous_vector_ = nullptr;
  installed_ = false;
}

void TapeModule::Interrupt(pc::Registers& regs) {
  auto* call = static_cast<TapeCall*>(regs.es_bx);
  if (call == nullptr) return;
  const pc::Registers saved = regs;  // every register comes back as it was
  RequestBlock& block = call->block;
  uint16_t status = 0;
  bool sets_byte_count = false;

  // Functions 1-7 and 11 work on the selected unit; before one is selected they reach no
  // device (unit 0 may well be a disk).
  const uint8_t function = block.function();
  const bool needs_unit =
      (function >= fn::kReady && function <= fn::kRetension) || function == fn::kReady2;
  if (needs_unit && !selected_) {
    blocks_done_ = 0;
    sets_byte_count = function == fn::kReady || function == fn::kReady2 || function == fn::kRead ||
                      function == fn::kWrite;
    Finish(*call, st::kUnsupported, sets_byte_count);
    regs = saved;
    return;
  }

  switch (function) {
    case fn::kReady:
    case fn::kReady2:
      status = Control(kReadyCheck);
      sets_byte_count = true;
      break;
    case fn::kRewind:
      status = Rewind();
      break;
    case fn::kRead:
      status = Transfer(*call, zambios::fn::kRead);
      sets_byte_count = true;
      break;
    case fn::kWrite:
      status = Transfer(*call, zambios::fn::kWrite);
      sets_byte_count = true;
      break;
    case fn::kWriteMark:
      status = WriteMark();
      break;
    case fn::kErase:
      status = Erase();
      break;
    case fn::kRetension:
      status = Retension();
      break;
    case fn::kStatus:
    case fn::kStatus2:
      status = tape_status_;
      break;
    case fn::kInit:
      status = Initialise();
      break;
    case fn::kUnload:
      status = Unload();
      break;
    case fn::kUnitCount:
      // Answered without trace and without touching the last status.
      block.bytes[0] = static_cast<uint8_t>(unit_count_);
      block.set_status(st::kDone);
      regs = saved;
      return;
    case fn::kSelectUnit:
      block.set_status(st::kDone | SelectUnit(block.unit_number()));
      regs = saved;
      return;
    default:  // 0, 13-16, 19 and above
      status = st::kUnsupported;
      break;
  }
  Finish(*call, status, sets_byte_count);
  regs = saved;
}

void TapeModule::Finish(TapeCall& call, uint16_t status, bool sets_byte_count) {
  status |= st::kDone;
  call.block.set_status(status);
  last_status_ = status;
  if (sets_byte_count) {
    call.block.set_byte_count(static_cast<uint32_t>(blocks_done_) * current_.block_size);
  }
  if (image_.trace_on()) PrintTrace(call.block);
}

pc::Registers TapeModule::DriverCall(uint8_t function, uint8_t unit, uint16_t bx, uint16_t cx) {
  pc::Registers r;
  r.set_ah(function);
  r.set_al(unit);
  r.si = zambios::kSignature;
  r.bx = bx;
  r.cx = cx;
  vectors_.Call(zambios::kDriverInterrupt, r);
  return r;
}

uint16_t TapeModule::Control(uint8_t code) {
  const pc::Registers r = DriverCall(zambios::fn::kControl, current_.address, code);
  blocks_done_ = 1;
  if (!r.carry) return tape_status_;
  return r.al() == zambios::err::kNoCartridge ? st::kNoCartridge : st::kFailure;
}

uint16_t TapeModule::Rewind() {
  // The block size is set again first, as a drive may have lost it with a cartridge change.
  DriverCall(zambios::fn::kSetBlockSize, current_.address, kForcedBlockSize);
  const pc::Registers r = DriverCall(zambios::fn::kRewind, current_.address);
  if (!r.carry) {
    tape_status_ = st::kBeginning;
    return st::kBeginning;
  }
  return r.al() == zambios::err::kNoCartridge ? st::kNoCartridge : st::kFailure;
}

uint16_t TapeModule::Transfer(TapeCall& call, uint8_t driver_function) {
  const uint32_t byte_count = call.block.byte_count();
  blocks_done_ = 0;
  blocks_requested_ = 0;
  // A transfer of 64 KB or more cannot be addressed by one far pointer.
  if (byte_count >= kTransferLimitBytes) return st::kFailure;
  const uint32_t blocks = byte_count >> current_.block_shift;  // a partial block is dropped
  if (blocks == 0) return 0;                                   // nothing to move: no driver call
  if (call.buffer == nullptr || (blocks << current_.block_shift) > call.buffer_bytes) {
    return st::kFailure;
  }
  // Kept whole (not only its low byte), so the answered byte count is right for any count.
  blocks_requested_ = static_cast<uint16_t>(blocks);

  pc::Registers r;
  r.set_ah(driver_function);
  r.set_al(current_.address);
  r.si = zambios::kSignature;
  r.cx = blocks_requested_;
  r.dx = static_cast<uint16_t>(byte_count >> 16);
  r.es_bx = call.buffer;
  vectors_.Call(zambios::kDriverInterrupt, r);

  if (!r.carry) {
    blocks_done_ = blocks_requested_;
    tape_status_ = 0;
    return 0;
  }
  // CL counts blocks (not done for 08h and 05h, done for 07h); a count the driver got wrong
  // must never claim more than was asked, or the host would be told of bytes never moved.
  const uint16_t cl = r.cl();
  const uint16_t not_done = cl > blocks_requested_ ? blocks_requested_ : cl;
  switch (r.al()) {
    case zambios::err::kBlankCheck:
      blocks_done_ = static_cast<uint16_t>(blocks_requested_ - not_done);
      return st::kBlank;
    case zambios::err::kFilemark:
      blocks_done_ = static_cast<uint16_t>(blocks_requested_ - not_done);
      return st::kFilemark;
    case zambios::err::kNoCartridge:
      return st::kNoCartridge;
    case zambios::err::kWriteProtect:
      return tape_status_ | st::kWriteProtect;
    case zambios::err::kEndOfMedium:
      blocks_done_ = not_done;
      tape_status_ = st::kEndOfMedium;
      return st::kEndOfMedium;
    case zambios::err::kEarlyWarning:
      blocks_done_ = blocks_requested_;
      tape_status_ = st::kEndOfMedium;
      return st::kEndOfMedium;
    default:
      return st::kFailure;
  }
}

uint16_t TapeModule::WriteMark() {
  const pc::Registers r = DriverCall(zambios::fn::kWriteFilemarks, current_.address, 0, 1);
  if (!r.carry) {
    tape_status_ = 0;
    return 0;
  }
  switch (r.al()) {
    case zambios::err::kNoCartridge:
      return st::kNoCartridge;
    case zambios::err::kWriteProtect:
      return tape_status_ | st::kWriteProtect;
    case zambios::err::kEndOfMedium:
    case zambios::err::kEarlyWarning:
      tape_status_ = st::kEndOfMedium;
      return st::kEndOfMedium;
    default:
      return st::kFailure;
  }
}

uint16_t TapeModule::Erase() {
  const pc::Registers r = DriverCall(zambios::fn::kErase, current_.address);
  if (!r.carry) {
    tape_status_ = st::kBeginning;
    return st::kBeginning;
  }
  switch (r.al()) {
    case zambios::err::kNoCartridge:
      return st::kNoCartridge;
    case zambios::err::kWriteProtect:
      return tape_status_ | st::kWriteProtect;
    default:
      return st::kFailure;
  }
}

uint16_t TapeModule::Retension() {
  const pc::Registers r = DriverCall(zambios::fn::kRetension, current_.address, 0, 3);
  if (!r.carry) {
    tape_status_ = st::kBeginning;
    return st::kBeginning;
  }
  return r.al() == zambios::err::kNoCartridge ? st::kNoCartridge : st::kFailure;
}

void TapeModule::Unselect() {
  selected_ = false;
  current_ = TapeUnit{};
}

uint16_t TapeModule::Initialise() {
  unit_count_ = 0;
  Unselect();  // a search that finds nothing leaves no unit to send data to

  pc::Registers present;
  present.set_ah(zambios::fn::kPresent);
  present.si = zambios::kSignature;
  present.di = 0;
  vectors_.Call(zambios::kDriverInterrupt, present);
  if (present.di != zambios::kSignature || present.ah() != kPresentAnswer) {
    return st::kUnsupported;
  }

  for (int i = 0; i < kProbeAddresses; ++i) {
    const auto address = static_cast<uint8_t>(i * 8);
    const pc::Registers info = DriverCall(zambios::fn::kUnitInfo, address);
    if (info.carry || info.bl() != zambios::devtype::kTape) continue;
    if (info.ax != kForcedBlockSize) {
      const pc::Registers set = DriverCall(zambios::fn::kSetBlockSize, address, kForcedBlockSize);
      if (set.carry) continue;
    }
    if (unit_count_ < kMaxUnits) {
      units_[unit_count_++] = TapeUnit{address, kForcedBlockSize, kForcedBlockShift};
    }
  }
  if (unit_count_ == 0) return st::kUnsupported;
  current_ = units_[0];
  selected_ = true;
  return 0;
}

uint16_t TapeModule::SelectUnit(uint8_t number) {
  // Only a unit of the list can be chosen; any other number changes nothing.
  if (number < 1 || number > unit_count_) return st::kUnsupported;
  current_ = units_[number - 1];
  selected_ = true;
  tape_status_ = 0;
  last_status_ = 0;
  return 0;
}

uint16_t TapeModule::Unload() {
  Uninstall();
  unloaded_ = true;
  return 0;
}

std::string TapeModule::TraceLine(const RequestBlock& block) {
  char line[40];
  std::snprintf(line, sizeof line, "%02X %08X %04X:%04X %04X  \r\n", block.function(),
                static_cast<unsigned>(block.byte_count()), block.buffer_segment(),
                block.buffer_offset(), block.status());
  return line;
}

void TapeModule::PrintTrace(const RequestBlock& block) {
  if (!printer_bios_) return;
  for (char c : TraceLine(block)) {
    pc::Registers r;  // INT 17h function 0, printer 0; the printer's answer is not examined
    r.set_ah(0);
    r.set_al(static_cast<uint8_t>(c));
    r.dx = 0;
    printer_bios_(r);
  }
}

}  // namespace qtape
