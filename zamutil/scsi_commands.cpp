#include "zamutil/scsi_commands.h"

#include <algorithm>

#include "zambios/driver_request.h"
#include "zamutil/driver_calls.h"
#include "zamutil/figures.h"

namespace zamutil {

namespace {

uint16_t PassThrough(pc::Pc &machine, uint8_t unit, std::span<const uint8_t> cdb,
                     std::span<uint8_t> data, bool to_device) {
  DriverSelectAdapter(machine, static_cast<uint8_t>(unit >> 6));
  zambios::DriverRequest r;
  r.si = zambios::kSignature;
  r.ax = static_cast<uint16_t>((zambios::fn::kPassThrough << 8) | (unit & 0x3F) |
                               (to_device ? 0x80 : 0));
  r.ds_di = cdb.data();
  r.dx = static_cast<uint16_t>(cdb.size());
  r.es_bx = data.data();
  r.cx = static_cast<uint16_t>(data.size());
  zambios::CallDriver(machine, r);
  DriverSelectAdapter(machine, 0);
  return r.carry ? r.ax : 0;
}

}  // namespace

uint16_t ReadCurrentBlock(Session &s) {
  s.ZeroBuffer();
  const std::vector<uint8_t> cdb = BlockCdb(false, s.current_block, s.unit & 0x07);
  return PassThrough(s.pc, s.unit, cdb, s.buffer.first(s.block_size), false);
}

uint16_t WriteCurrentBlock(Session &s) {
  const std::vector<uint8_t> cdb = BlockCdb(true, s.current_block, s.unit & 0x07);
  return PassThrough(s.pc, s.unit, cdb, s.buffer.first(s.block_size), true);
}

uint16_t CommandIn(Session &s, std::span<const uint8_t> cdb, uint16_t length) {
  s.ZeroBuffer();
  return PassThrough(s.pc, s.unit, cdb, s.buffer.first(length), false);
}

}  // namespace zamutil
