// The driver's part of the machine configuration: the [driver] section and one [unit C.T]
// section per device, read and checked as a whole before anything is opened or created.
//
// [driver]
//   present = yes        ; no: the machine has no driver (function 01h leaves DI at 0)
//   adapters = 1         ; host adapters (channels 0..n-1); default: enough for every unit
//   log = driver.log     ; command log, one line per driver call (appended)
//   file = drive_c/ZAMBIO.SYS  ; driver file with the bus times; default C:\ZAMBIO.SYS
//
// [unit C.T] keys: type, then the rows of the key table in unit_keys.cpp (README, section "The
// driver and its devices"); type iscsi and sg take the keys of real_unit_config.h.
#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/machine_config.h"
#include "zambios/block_ranges.h"
#include "zambios/command_names.h"
#include "zambios/fail_rules.h"
#include "zambios/real_unit_config.h"

namespace zambios {

enum class DeviceType : uint8_t { kDisk, kRemovable, kMo, kTape, kCdRom };
enum class MoKind : uint8_t { kNone, kS, kH, kM, kR };

struct Refusals {
  std::set<uint8_t> opcodes;       // SCSI commands refused on the pass-through (05/20/00)
  std::set<uint8_t> select_pages;  // MODE SELECT of a full page refused (05/26/00)
  bool morv = false;               // the driver's own format (07h) fails with 0Ch
  bool unlock = false;             // 0Dh with CL = 0 fails with 0Ch
  bool eject = false;              // 06h code 6 fails with 0Ch
  bool stop = false;               // 06h code 12 fails with 0Ch
};

// Bytes of a mode page that the drive reports as not changeable (`fixed`), counted from the page
// code byte.
struct FixedBytes {
  uint8_t page = 0;
  uint8_t first = 0;
  uint8_t last = 0;
};

struct UnitConfig {
  uint8_t channel = 0;
  uint8_t target = 0;
  int line = 0;  // of the section, for messages
  DeviceType type = DeviceType::kDisk;
  std::filesystem::path image;
  std::optional<uint64_t> blocks;  // absent: taken from the image's size
  uint32_t block_size = 512;
  std::string vendor;    // 8 characters
  std::string product;   // 16
  std::string revision;  // 4
  BlockRanges bad;
  BlockRanges bad_write;
  uint32_t spares = 64;
  bool write_protect = false;
  Refusals refuse;
  std::set<uint8_t> missing_pages;  // refuse_page
  bool strict_mode_select = false;
  bool block_descriptor = true;
  MoKind mo_kind = MoKind::kNone;
  std::optional<uint32_t> read_capacity;
  std::vector<FailRule> fail;       // in the file's order; the first that fits answers
  std::vector<FixedBytes> fixed;    // not changeable, on top of the drive's own masks
  bool fixed_block_length = false;  // the block length is not changeable either
  bool fixed_everything = false;    // fixed = all: no changeable field at all
  // The medium as found, until a FORMAT UNIT (whose result IMAGE.state keeps): blank (no
  // format: block length 0, 0 blocks), or formatted with blocks of this length. Neither: the
  // drive's block_size.
  bool blank_medium = false;
  std::optional<uint32_t> medium_block_length;
  bool blank_checking = false;      // MODE SENSE header byte 2, bit 0 (EBC) of an MO drive
  uint64_t tape_capacity = 100000;  // records until the end of the medium
  uint64_t early_warning = 20;
  RealUnitConfig real;  // type iscsi or sg: a real target (no image; the keys above unused)

  bool removable() const { return type != DeviceType::kDisk; }
  uint8_t address() const { return static_cast<uint8_t>(channel * 64 + target * 8); }
  std::string name() const { return std::to_string(channel) + "." + std::to_string(target); }
};

struct DriverConfig {
  bool present = true;
  uint8_t adapters = 1;
  std::filesystem::path log;          // empty: no log
  std::filesystem::path driver_file;  // empty: none (defaults for the bus times)
  std::vector<UnitConfig> units;
};

// Reads and checks [driver] and every [unit C.T]: values, overlapping units (two sections
// for one address, or two units on one image), sizes against existing images, that existing
// images and state files can be read. Throws pc::ConfigError naming the line; touches no file.
DriverConfig ReadDriverConfig(const pc::MachineConfig& machine);

}  // namespace zambios
