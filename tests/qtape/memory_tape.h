// A tape drive in memory behind a stand-in driver on INT 11h: fixed blocks and filemarks, read
// and write from the position, end of data as blank check, a write or mark cutting off what lay
// behind it. Enough of the driver for the module's functions and whole-file round trips.
#pragma once
#include <cstdint>
#include <cstddef>
#include <cstring>
#include <vector>

#include "platform/interrupts.h"
#include "zambios/driver_request.h"

namespace qtape::testing {

class MemoryTape {
 public:
  static constexpr uint8_t kAddress = 0x10;  // channel 0, target 2

  struct Record {
    bool mark = false;
    std::vector<uint8_t> data;
  };

  void Install(pc::InterruptTable& vectors) {
    vectors.Set(zambios::kDriverInterrupt, [this](pc::Registers& r) { Handle(r); });
  }

  std::vector<Record> records;
  size_t position = 0;
  uint16_t block_size = 1024;  // until 10h sets it
  bool write_protected = false;
  size_t capacity = SIZE_MAX;  // records until the end of the medium

 private:
  void Fail(pc::Registers& r, uint8_t code, uint16_t cl) {
    r.carry = true;
    r.set_al(code);
    r.set_cl(static_cast<uint8_t>(cl));
  }

  void Handle(pc::Registers& r) {
    if (r.si != zambios::kSignature) return;
    r.carry = false;
    const uint8_t function = r.ah();
    if (function == zambios::fn::kPresent) {
      r.di = zambios::kSignature;
      r.set_ah(0x34);
      return;
    }
    if (r.al() != kAddress) return Fail(r, zambios::err::kUnitNotDetected, 0);
    switch (function) {
      case zambios::fn::kUnitInfo:
        r.ax = block_size;
        r.set_bl(zambios::devtype::kTape);
        return;
      case zambios::fn::kSetBlockSize:
        block_size = r.bx;
        return;
      case zambios::fn::kRewind:
      case zambios::fn::kRetension:
        position = 0;
        return;
      case zambios::fn::kErase:
        if (write_protected) return Fail(r, zambios::err::kWriteProtect, 0);
        records.clear();
        position = 0;
        return;
      case zambios::fn::kWriteFilemarks:
        if (write_protected) return Fail(r, zambios::err::kWriteProtect, 0);
        records.resize(position);
        for (int i = 0; i < r.cl(); ++i) records.push_back({true, {}});
        position = records.size();
        return;
      case zambios::fn::kRead: {
        auto* out = static_cast<uint8_t*>(r.es_bx);
        for (uint16_t i = 0; i < r.cx; ++i) {
          if (position >= records.size()) return Fail(r, zambios::err::kBlankCheck, r.cx - i);
          const Record& rec = records[position++];
          if (rec.mark) return Fail(r, zambios::err::kFilemark, r.cx - i);
          std::memcpy(out + i * block_size, rec.data.data(), block_size);
        }
        return;
      }
      case zambios::fn::kWrite: {
        if (write_protected) return Fail(r, zambios::err::kWriteProtect, 0);
        const auto* in = static_cast<const uint8_t*>(r.es_bx);
        records.resize(position);
        for (uint16_t i = 0; i < r.cx; ++i) {
          if (records.size() >= capacity) {
            position = records.size();
            return Fail(r, zambios::err::kEndOfMedium, i);
          }
          records.push_back(
              {false, std::vector<uint8_t>(in + i * block_size, in + (i + 1) * block_size)});
        }
        position = records.size();
        return;
      }
      default:
        return;
    }
  }
};

}  // namespace qtape::testing
