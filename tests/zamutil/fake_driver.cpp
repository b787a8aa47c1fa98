/*
 * Answers the driver interface from in-memory units. Install routes INT 11h to Call, which picks
 * the service by AH and hands block transfers to Blocks and raw commands to PassThrough. Both find
 * the unit in the same address map and copy directly between its image and the caller's buffer.
 * The channel chosen by an earlier call is kept and affects only later pass-throughs, so tests
 * must select it first. Failures are reported with carry set and a code in AL.
 */
#include "tests/zamutil/fake_driver.h"

#include <algorithm>
#include <cstring>

namespace zamutil::testing {

std::vector<uint8_t> TableBlock(const std::vector<PartitionSpec>& partitions) {
  std::vector<uint8_t> b0(512, 0);
  // 31 entries of 16 bytes end at 496; a 32nd would reach 512 and run over the signature at 510.
  for (size_t i = 0; i < partitions.size() && i < 31; ++i) {
    const PartitionSpec& p = partitions[i];
    uint8_t* e = b0.data() + i * 16;
    e[0] = p.kind;
    e[1] = p.byte1;
    for (int k = 0; k < 4; ++k) {
      // Lowest byte first: a start of 12345678h is stored as 78h 56h 34h 12h.
      e[2 + k] = static_cast<uint8_t>(p.start >> (8 * k));
      e[6 + k] = static_cast<uint8_t>(p.end >> (8 * k));
    }
    e[10] = p.flags;
  }
  b0[510] = 0x5C;
  b0[511] = 0xAE;
  return b0;
}

void WriteTable(FakeUnit& unit, const std::vector<PartitionSpec>& partitions) {
  const std::vector<uint8_t> b0 = TableBlock(partitions);
  std::copy(b0.begin(), b0.end(), unit.block(0));
  for (size_t i = 0; i < partitions.size(); ++i) {
    // Entry i has its description in block i + 1. On a unit too small for all of them the rest is
    // left out instead of being written past the image.
    if (i + 1 < unit.blocks()) {
      const std::string& d = partitions[i].description;
      std::copy(d.begin(), d.end(), unit.block(static_cast<uint32_t>(i + 1)));
    }
  }
}

void FakeDriver::Install(pc::Pc& machine) {
  // The handler keeps a pointer to this object, so the FakeDriver must stay in place for as long
  // as the machine can raise the interrupt.
  machine.interrupts().Set(zambios::kDriverInterrupt, [this](pc::Registers& r) { Call(r); });
}

FakeUnit& FakeDriver::AddUnit(uint8_t address, uint32_t blocks, uint16_t block_size) {
  // Map references stay valid when more units are added, so a test can hold on to the result.
  // Adding an address again replaces the image and block size but keeps the other settings.
  FakeUnit& u = units_[address];
  u.block_size = block_size;
  u.image.assign(static_cast<size_t>(blocks) * block_size, 0);
  return u;
}

void FakeDriver::Call(zambios::DriverRequest& r) {
  if (r.si != zambios::kSignature || !present) return;  // the equipment-list service
  // Success is assumed from here on; only Fail sets carry again.
  r.carry = false;
  switch (r.ah()) {
    case zambios::fn::kPresent:
      r.di = zambios::kSignature;
      r.set_cl(adapters);
      r.set_ah(0x34);
      break;
    case zambios::fn::kRead:
      Blocks(r, false);
      break;
    case zambios::fn::kWrite:
      Blocks(r, true);
      break;
    case zambios::fn::kUnitInfo: {
      const auto it = units_.find(r.al());
      if (it == units_.end()) {
        // An absent unit is no error in this service: carry stays clear and the block size of 0
        // tells the caller.
        r.ax = 0;  // no device
        break;
      }
      const uint32_t last = it->second.last_block();
      r.ax = it->second.block_size;
      r.set_bl(it->second.device_type);
      r.set_ch(static_cast<uint8_t>(last >> 16));
      r.dx = static_cast<uint16_t>(last);
      break;
    }
    case zambios::fn::kControl:
      if (units_.count(r.al()) == 0) Fail(r, zambios::err::kNotReady);
      break;
    case zambios::fn::kSelectChannel:
      selected_channel = r.al();
      break;
    case zambios::fn::kPassThrough:
      PassThrough(r);
      break;
    default:
      Fail(r, zambios::err::kInvalidCommand);
  }
}

void FakeDriver::Blocks(zambios::DriverRequest& r, bool write) {
  const uint32_t first = (static_cast<uint32_t>(r.ch()) << 16) | r.dx;
  const uint8_t count = r.cl();
  const auto it = units_.find(r.al());
  if (it == units_.end()) return Fail(r, zambios::err::kUnitNotDetected);
  FakeUnit& u = it->second;
  // The first block has 24 bits and the count 8, so the sum cannot wrap. On 2048 blocks, first
  // 2047 with count 1 is the last transfer accepted.
  if (count == 0 || count > 128 || first + count > u.blocks()) {
    return Fail(r, zambios::err::kGeneralFailure);
  }
  if (write && u.fail_writes_with != 0) return Fail(r, u.fail_writes_with);
  const size_t bytes = static_cast<size_t>(count) * u.block_size;
  auto* buffer = static_cast<uint8_t*>(r.es_bx);
  if (write) {
    std::memcpy(u.block(first), buffer, bytes);
  } else {
    std::memcpy(buffer, u.block(first), bytes);
  }
}

void FakeDriver::PassThrough(zambios::DriverRequest& r) {
  const auto* cdb = static_cast<const uint8_t*>(r.ds_di);
  PassThroughCall call{selected_channel, r.al(), std::vector<uint8_t>(cdb, cdb + r.dl()), r.cx};
  // Recorded before any check, so a test also sees commands that are then refused.
  pass_throughs.push_back(call);
  // AL gives only the place within the channel: channel 1 with AL = 48h keeps 08h and addresses
  // unit 72.
  const uint8_t address = static_cast<uint8_t>(selected_channel * 64 + (r.al() & 0x3F));
  const auto it = units_.find(address);
  if (it == units_.end()) return Fail(r, zambios::err::kUnitNotDetected);
  FakeUnit& u = it->second;
  auto* data = static_cast<uint8_t*>(r.es_bx);
  const std::vector<uint8_t>& c = call.cdb;
  uint32_t block = 0;
  switch (c[0]) {
    case 0x08:
    case 0x0A:
      // The six-byte form has 21 bits of block number, with the top five in the low bits of byte
      // 1: 01h 11h 70h is block 70000.
      block = ((c[1] & 0x1Fu) << 16) | (c[2] << 8) | c[3];
      break;
    case 0x28:
    case 0x2A:
      block = (static_cast<uint32_t>(c[2]) << 24) | (c[3] << 16) | (c[4] << 8) | c[5];
      break;
    case 0x12:
      std::memcpy(data, u.inquiry.data(), std::min<size_t>(r.cx, u.inquiry.size()));
      return;
    case 0x1A: {
      const auto& page = c[2] == 3 ? u.page3 : u.page4;
      if (!page) return Fail(r, zambios::err::kNotReady);
      std::memcpy(data, page->data(), std::min<size_t>(r.cx, page->size()));
      return;
    }
    default:
      return Fail(r, zambios::err::kNotReady);
  }
  // Only reads and writes get here, as INQUIRY and MODE SENSE have returned. One block is moved
  // whatever count the command carries.
  if (block >= u.blocks()) return Fail(r, zambios::err::kNotReady);
  if (c[0] == 0x08 || c[0] == 0x28) {
    std::memcpy(data, u.block(block), u.block_size);
  } else {
    std::memcpy(u.block(block), data, u.block_size);
  }
}

}  // namespace zamutil::testing
