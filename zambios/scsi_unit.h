// A unit behind the host adapter: something that executes one SCSI command descriptor block
// with a data buffer and answers a status and, after CHECK CONDITION, its sense data (as a
// host adapter with automatic sense delivers it). The emulated image-backed devices implement
// it; so can units reached over a network or a host pass-through.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "scsi/commands.h"

namespace zambios {

// Who asked for the command: a program's pass-through (function FFh) or one of the driver's
// own functions. A device's `refuse` list of SCSI command names applies to pass-throughs only;
// the driver's own format (07h) is refused through the name MORV.
enum class Origin : uint8_t { kPassThrough, kDriverFunction, kDriverFormat };

enum class DataDirection : uint8_t { kNone, kToDevice, kFromDevice };

struct ScsiCommand {
  std::span<const uint8_t> cdb;
  uint8_t* data = nullptr;   // the caller's buffer; never touched past data_capacity
  size_t data_capacity = 0;  // bytes the buffer holds (CX of a pass-through)
  DataDirection direction = DataDirection::kNone;  // as the caller declared it
  Origin origin = Origin::kPassThrough;
  // Set by the driver on a command it issues right behind a good one of the same driver call to
  // the same unit (a tape transfer behind its MODE SENSE): the unit may take its medium as
  // checked by that command instead of looking for a replaced one again.
  bool continues_call = false;
};

// Failures below the SCSI level, found by the adapter rather than the device.
enum class HostStatus : uint8_t {
  kOk,
  kOverrun,   // the data phase was longer than the caller's buffer; nothing moved past it
  kNoDevice,  // no unit answers at the address
};

constexpr uint8_t kStatusGood = 0x00;
constexpr uint8_t kStatusCheckCondition = 0x02;

using SenseData = std::array<uint8_t, 18>;

struct [[nodiscard]] ScsiResult {
  HostStatus host = HostStatus::kOk;
  uint8_t status = kStatusGood;
  size_t transferred = 0;  // bytes of the data phase actually moved
  SenseData sense{};       // valid when status is CHECK CONDITION

  bool good() const { return host == HostStatus::kOk && status == kStatusGood; }
  uint8_t sense_key() const { return sense[2] & 0x0F; }
  uint8_t asc() const { return sense[12]; }
  uint8_t ascq() const { return sense[13]; }
  bool filemark() const { return (sense[2] & 0x80) != 0; }
  bool end_of_medium() const { return (sense[2] & 0x40) != 0; }
  bool incorrect_length() const { return (sense[2] & 0x20) != 0; }
  bool info_valid() const { return (sense[0] & 0x80) != 0; }
  uint32_t information() const { return scsi::GetBe32(&sense[3]); }
};

class ScsiUnit {
 public:
  virtual ~ScsiUnit() = default;
  virtual ScsiResult Execute(const ScsiCommand& command) = 0;
  // Flushes and releases whatever the unit holds (image files, locks); the next command opens
  // it again.
  virtual void Close() {}
  // A short description for the command log ("disk disk0.img").
  virtual std::string Describe() const = 0;
};

}  // namespace zambios
