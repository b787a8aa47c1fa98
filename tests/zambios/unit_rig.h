// Small helpers for the driver's tests: unit configurations, running one CDB against a unit, and
// the test rig's temporary folder.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/temp_folder.h"
#include "zambios/disk_unit.h"
#include "zambios/scsi_unit.h"
#include "zambios/sense.h"
#include "zambios/tape_unit.h"
#include "zambios/unit_config.h"

namespace zambios::testing {

using zamtest::TempFolder;

inline UnitConfig DiskConfig(const std::filesystem::path& image, uint64_t blocks = 1024) {
  UnitConfig u;
  u.type = DeviceType::kDisk;
  u.image = image;
  u.blocks = blocks;
  u.vendor = "ZAMSIM  ";
  u.product = "VIRTUAL DISK    ";
  u.revision = "1.00";
  return u;
}

inline UnitConfig TapeConfig(const std::filesystem::path& image) {
  UnitConfig u;
  u.type = DeviceType::kTape;
  u.image = image;
  u.vendor = "ZAMSIM  ";
  u.product = "VIRTUAL TAPE    ";
  u.revision = "1.00";
  u.tape_capacity = 100;
  u.early_warning = 10;
  return u;
}

inline LogLine NoLog() {
  return [](const std::string&) {};
}

// Runs one CDB; data (when given) is the buffer and its size the capacity.
inline ScsiResult Exec(ScsiUnit& unit, std::vector<uint8_t> cdb,
                       std::vector<uint8_t>* data = nullptr, Origin origin = Origin::kPassThrough) {
  ScsiCommand c;
  c.cdb = cdb;
  c.data = data ? data->data() : nullptr;
  c.data_capacity = data ? data->size() : 0;
  c.origin = origin;
  return unit.Execute(c);
}

// Takes the power-on unit attention, as the driver's bus scan does.
inline void Settle(ScsiUnit& unit) { static_cast<void>(Exec(unit, {0, 0, 0, 0, 0, 0})); }

// "K/AA/QQ" of a result, "good" when it succeeded.
inline std::string Outcome(const ScsiResult& r) {
  if (r.host == HostStatus::kOverrun) return "overrun";
  if (r.good()) return "good";
  char buf[16];
  std::snprintf(buf, sizeof(buf), "%X/%02X/%02X", r.sense_key(), r.asc(), r.ascq());
  return buf;
}

inline std::vector<uint8_t> Cdb10(uint8_t op, uint32_t lba, uint16_t count, uint8_t byte1 = 0) {
  return {op,
          byte1,
          static_cast<uint8_t>(lba >> 24),
          static_cast<uint8_t>(lba >> 16),
          static_cast<uint8_t>(lba >> 8),
          static_cast<uint8_t>(lba),
          0,
          static_cast<uint8_t>(count >> 8),
          static_cast<uint8_t>(count),
          0};
}

}  // namespace zambios::testing
