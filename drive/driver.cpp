/*
 * Wraps the host-adapter driver's register interface in plain C++ calls. Each function fills a
 * DriverRequest through Request, passes it to the driver and translates the registers that come
 * back. Most go through Call, which reduces carry and AL to one error code with 0 for success;
 * reads and writes share BlockCall, which checks the range first.
 */
#include "drive/driver.h"

namespace drive {
namespace {

zambios::DriverRequest Request(uint8_t function, UnitAddress unit) {
  zambios::DriverRequest r;
  r.si = zambios::kSignature;
  r.set_ah(function);
  r.set_al(unit);
  return r;
}

// r is changed in place: after the call it holds the driver's answer, which callers read from the
// same object.
uint8_t Call(pc::Pc& machine, zambios::DriverRequest& r) {
  zambios::CallDriver(machine, r);
  return ErrorCodeOf(r);
}

BlockCallResult BlockCall(pc::Pc& machine, uint8_t function, UnitAddress unit, void* buffer,
                          int count, uint32_t first_block) {
  BlockCallResult result;
  // A refused range never reaches the driver. sent is set further down, so a caller can tell this
  // refusal from an error the driver reported.
  if (!BlockRangeAllowed(count, first_block)) {
    result.error = kRefusedCode;
    return result;
  }
  zambios::DriverRequest r = Request(function, unit);
  r.es_bx = buffer;
  r.set_cl(static_cast<uint8_t>(count));  // 128 fits in CL
  // The block number is split over CH and DX: 0x12345 gives CH 0x01 and DX 0x2345. Bits above the
  // 24th would be lost here.
  r.set_ch(static_cast<uint8_t>(first_block >> 16));
  r.dx = static_cast<uint16_t>(first_block);
  result.sent = true;
  result.error = Call(machine, r);
  // Zero on success; after an error it is what the driver left in CL.
  result.count = result.error == 0 ? 0 : r.cl();
  return result;
}

}  // namespace

uint8_t ErrorCodeOf(const zambios::DriverRequest& r) {
  if (!r.carry) return 0;
  // Carry with AL 0 becomes a general failure, because a returned 0 would read as success.
  return r.al() != 0 ? r.al() : zambios::err::kGeneralFailure;
}

DriverPresence DriverPresent(pc::Pc& machine) {
  zambios::DriverRequest r = Request(zambios::fn::kPresent, 0);
  // Cleared so that a signature found in DI afterwards must have come from the driver. SI already
  // carries the same value on the way in.
  r.di = 0;
  zambios::CallDriver(machine, r);
  DriverPresence p;
  p.present = r.di == zambios::kSignature;
  p.adapters = r.cl();
  p.ah = r.ah();
  p.al_was_zero = r.al() == 0;
  return p;
}

BlockCallResult DriverReadBlocks(pc::Pc& machine, UnitAddress unit, void* buffer, int count,
                                 uint32_t first_block) {
  return BlockCall(machine, zambios::fn::kRead, unit, buffer, count, first_block);
}

BlockCallResult DriverWriteBlocks(pc::Pc& machine, UnitAddress unit, const void* buffer, int count,
                                  uint32_t first_block) {
  // The driver only reads from the buffer of a write; the register holds a plain pointer.
  return BlockCall(machine, zambios::fn::kWrite, unit, const_cast<void*>(buffer), count,
                   first_block);
}

UnitInfoResult DriverUnitInfo(pc::Pc& machine, UnitAddress unit, uint8_t selector) {
  zambios::DriverRequest r = Request(zambios::fn::kUnitInfo, unit);
  r.bx = selector;
  UnitInfoResult info;
  info.error = Call(machine, r);
  // On failure AL holds an error code, so AX is not a block size and the other fields keep their
  // defaults.
  if (info.error != 0) return info;
  // The reverse of the split in BlockCall: CH 1 and DX 0xFFFF give 131071, the last block of a
  // 131072-block disk.
  info.last_block = uint32_t{r.ch()} << 16 | r.dx;
  info.block_size = r.ax;
  info.device_type = r.bl();
  return info;
}

uint8_t DriverControl(pc::Pc& machine, UnitAddress unit, uint8_t code) {
  zambios::DriverRequest r = Request(zambios::fn::kControl, unit);
  // The code travels in BL, whereas format and lock pass their parameter in CL.
  r.set_bl(code);
  return Call(machine, r);
}

uint8_t DriverFormat(pc::Pc& machine, UnitAddress unit, uint8_t parameter) {
  zambios::DriverRequest r = Request(zambios::fn::kFormat, unit);
  r.set_cl(parameter);
  return Call(machine, r);
}

uint8_t DriverLockMedium(pc::Pc& machine, UnitAddress unit, bool lock) {
  zambios::DriverRequest r = Request(zambios::fn::kLock, unit);
  r.set_cl(lock ? 1 : 0);
  return Call(machine, r);
}

void DriverSelectAdapter(pc::Pc& machine, uint8_t channel) {
  // AL carries a channel here instead of a unit address, cut to 0-3, so 5 selects channel 1. The
  // driver's answer is not passed on.
  zambios::DriverRequest r = Request(zambios::fn::kSelectChannel, channel & 3);
  r.set_cl(1);
  zambios::CallDriver(machine, r);
}

}  // namespace drive
