// A scripted stand-in for the driver on INT 11h: units with a device type and block size, a
// chosen failure per driver function, and a record of every call.
#pragma once
#include <cstdint>
#include <map>
#include <vector>

#include "platform/interrupts.h"
#include "zambios/driver_request.h"

namespace qtape::testing {

struct DriverCallRecord {
  uint8_t ah = 0;
  uint8_t al = 0;
  uint16_t bx = 0;
  uint16_t cx = 0;
  uint16_t dx = 0;
  void* es_bx = nullptr;
};

struct ScriptedUnit {
  uint8_t type = zambios::devtype::kTape;
  uint16_t block_size = 0x200;
};

// A driver failure: AL and the CL that comes back with it.
struct Failure {
  uint8_t code = 0;
  uint8_t cl = 0;
};

class ScriptedDriver {
 public:
  void Install(pc::InterruptTable& vectors) {
    vectors.Set(zambios::kDriverInterrupt, [this](pc::Registers& r) { Handle(r); });
  }

  bool present = true;
  std::map<uint8_t, ScriptedUnit> units;  // by UnitAddress
  std::map<uint8_t, Failure> failures;    // by driver function
  std::vector<DriverCallRecord> calls;

  std::vector<uint8_t> Functions() const {
    std::vector<uint8_t> f;
    for (const auto& c : calls) f.push_back(c.ah);
    return f;
  }

 private:
  void Handle(pc::Registers& r) {
    calls.push_back({r.ah(), r.al(), r.bx, r.cx, r.dx, r.es_bx});
    if (r.si != zambios::kSignature) return;
    const uint8_t function = r.ah();
    r.carry = false;
    if (function == zambios::fn::kPresent) {
      if (present) {
        r.di = zambios::kSignature;
        r.set_ah(0x34);
        r.set_cl(1);
      }
      return;
    }
    if (auto f = failures.find(function); f != failures.end()) {
      r.carry = true;
      r.set_al(f->second.code);
      r.set_cl(f->second.cl);
      return;
    }
    auto unit = units.find(r.al());
    if (function == zambios::fn::kUnitInfo) {
      if (unit == units.end()) {
        r.carry = true;
        r.set_al(zambios::err::kUnitNotDetected);
        return;
      }
      r.ax = unit->second.block_size;
      r.set_bl(unit->second.type);
      r.cx = 0;
      r.dx = 0;
    } else if (function == zambios::fn::kSetBlockSize && unit != units.end()) {
      unit->second.block_size = r.bx;
    }
  }
};

}  // namespace qtape::testing
