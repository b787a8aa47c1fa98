#include "zamutil/driver_calls.h"

#include "drive/driver.h"
#include "zambios/driver_request.h"

namespace zamutil {

namespace {

zambios::DriverRequest Request(uint8_t function, uint8_t al) {
  zambios::DriverRequest r;
  r.si = zambios::kSignature;
  r.ax = static_cast<uint16_t>((function << 8) | al);
  return r;
}

// A carry with AL = 0 is a failure too (reported as 0Ch), never taken for success.
uint8_t Result(const zambios::DriverRequest& r) { return drive::ErrorCodeOf(r); }

uint8_t BlockCall(pc::Pc& machine, uint8_t function, uint8_t unit, std::span<uint8_t> buffer,
                  uint16_t block_size, uint32_t count, uint32_t first) {
  // The driver takes 1..128 blocks and 24-bit block numbers; a range that does not fit, or a
  // transfer the buffer cannot hold, never reaches it.
  if (count == 0 || count > 128 || first >= (1u << 24) || count > (1u << 24) - first ||
      static_cast<uint64_t>(count) * block_size > buffer.size()) {
    return kRefused;
  }
  zambios::DriverRequest r = Request(function, unit);
  r.es_bx = buffer.data();
  r.cx = static_cast<uint16_t>(((first >> 16) << 8) | count);
  r.dx = static_cast<uint16_t>(first & 0xFFFF);
  zambios::CallDriver(machine, r);
  return Result(r);
}

}  // namespace

DriverInfo DriverPresent(pc::Pc& machine) {
  zambios::DriverRequest r = Request(zambios::fn::kPresent, 0);
  r.di = 0;
  zambios::CallDriver(machine, r);
  DriverInfo info;
  info.present = r.di == zambios::kSignature;
  info.adapter_count = info.present ? r.cl() : 0;
  return info;
}

UnitInfo DriverUnitInfo(pc::Pc& machine, uint8_t unit, uint8_t selector) {
  zambios::DriverRequest r = Request(zambios::fn::kUnitInfo, unit);
  r.bx = selector;
  zambios::CallDriver(machine, r);
  UnitInfo info;
  info.error = Result(r);
  if (info.error != 0) return info;
  info.block_size = r.ax;
  info.device_type = r.bl();
  info.last_block = (static_cast<uint32_t>(r.ch()) << 16) | r.dx;
  return info;
}

uint8_t DriverReadBlocks(pc::Pc& machine, uint8_t unit, std::span<uint8_t> buffer,
                         uint16_t block_size, uint32_t count, uint32_t first) {
  return BlockCall(machine, zambios::fn::kRead, unit, buffer, block_size, count, first);
}

uint8_t DriverWriteBlocks(pc::Pc& machine, uint8_t unit, std::span<uint8_t> buffer,
                          uint16_t block_size, uint32_t count, uint32_t first) {
  return BlockCall(machine, zambios::fn::kWrite, unit, buffer, block_size, count, first);
}

uint8_t DriverControl(pc::Pc& machine, uint8_t unit, uint8_t code) {
  zambios::DriverRequest r = Request(zambios::fn::kControl, unit);
  r.bx = code;
  zambios::CallDriver(machine, r);
  return Result(r);
}

void DriverSelectAdapter(pc::Pc& machine, uint8_t channel) {
  zambios::DriverRequest r = Request(zambios::fn::kSelectChannel, channel);
  r.cx = 1;
  zambios::CallDriver(machine, r);
}

}  // namespace zamutil
