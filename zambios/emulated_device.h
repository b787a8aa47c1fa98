// What the emulated devices (disk, removable, magneto-optical, tape) share: their configuration
// and log, the pending unit attention, INQUIRY and REQUEST SENSE, the checks of the machine
// file's refusals, and the command table every device's Execute walks.
//
// A device type lists its commands in one table of rows {operation code, handler, needs a
// medium, reports a pending unit attention}. RunCommand finds the row, looks at the medium and
// reports a pending unit attention first when the row says so (an operation code the device
// does not have does both too, as a drive answers any command but INQUIRY and REQUEST SENSE
// with its attention), fails a row that needs a medium without one, answers a program's command
// that a `fail` rule names with the rule's sense, and runs the handler.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "zambios/scsi_unit.h"
#include "zambios/sense.h"
#include "zambios/unit_config.h"

namespace zambios {

using LogLine = std::function<void(const std::string&)>;

template <class Device>
struct DeviceCommand {
  uint8_t opcode = 0;
  ScsiResult (Device::*run)(const ScsiCommand&) = nullptr;
  bool needs_medium = false;       // answers the medium's failure (no medium, not ready) first
  bool reports_attention = false;  // a pending unit attention answers first, once
  // Narrows the row to some CDBs of its operation code (a later row takes the others).
  bool (*applies)(std::span<const uint8_t> cdb) = nullptr;
};

// A device type's command rows, with the first row of each operation code found in advance:
// a command finds its row without walking the table (a data command at every group of a scan).
template <class Device>
class CommandTable {
 public:
  template <size_t N>
  explicit CommandTable(const DeviceCommand<Device> (&rows)[N]) : rows_(rows, N) {
    static_assert(N < kNone);
    first_.fill(kNone);
    for (size_t i = N; i-- > 0;) first_[rows[i].opcode] = static_cast<uint8_t>(i);
  }
  // The first row of the CDB's operation code that applies to it; null when none does.
  const DeviceCommand<Device>* Find(std::span<const uint8_t> cdb) const {
    for (size_t i = first_[cdb[0]]; i < rows_.size(); ++i) {
      const DeviceCommand<Device>& r = rows_[i];
      if (r.opcode == cdb[0] && (r.applies == nullptr || r.applies(cdb))) return &r;
    }
    return nullptr;
  }

 private:
  static constexpr uint8_t kNone = 0xFF;
  std::span<const DeviceCommand<Device>> rows_;
  std::array<uint8_t, 256> first_{};
};

class EmulatedDevice : public ScsiUnit {
 protected:
  EmulatedDevice(UnitConfig config, LogLine log)
      : config_(std::move(config)), log_(std::move(log)) {}

  // The answer to a command the machine file makes the drive refuse, if it is one: a command
  // of the `refuse` list sent by a program, or the driver's own format with `refuse = MORV`.
  std::optional<ScsiResult> Refusal(const ScsiCommand& c) const {
    // Most units refuse nothing: a data command of a scan looks no further.
    if (config_.refuse.opcodes.empty() && !config_.refuse.morv) return std::nullopt;
    return RefusalByRules(c);
  }
  std::optional<ScsiResult> RefusalByRules(const ScsiCommand& c) const;
  // The sense a `fail` rule of the machine file gives a program's command, if one fits.
  std::optional<Failure> ConfiguredFailure(const ScsiCommand& c) const {
    // Most units have no fail rules: a data command of a scan looks no further.
    if (config_.fail.empty()) return std::nullopt;
    return FailureByRules(c);
  }
  std::optional<Failure> FailureByRules(const ScsiCommand& c) const;
  // The pending unit attention, taken (reported once).
  std::optional<Failure> TakeAttention();

  ScsiResult Inquiry(const ScsiCommand& c);
  ScsiResult RequestSense(const ScsiCommand& c);
  ScsiResult Ready(const ScsiCommand&) { return Good(); }

  template <class Device>
  static ScsiResult RunCommand(Device& device, const CommandTable<Device>& table,
                               const ScsiCommand& c);

  UnitConfig config_;
  LogLine log_;
  std::optional<Failure> attention_ = PowerOnReset();
};

// Pre: c.cdb is not empty. Device has `std::optional<Failure> LookAtMedium(const ScsiCommand&)`,
// which opens the medium if needed, notices a replaced one (setting the unit attention) and
// answers why there is none.
template <class Device>
ScsiResult EmulatedDevice::RunCommand(Device& device, const CommandTable<Device>& table,
                                      const ScsiCommand& c) {
  const DeviceCommand<Device>* row = table.Find(c.cdb);
  std::optional<Failure> medium;
  if (row == nullptr || row->reports_attention) {
    medium = device.LookAtMedium(c);
    if (device.attention_) return CheckCondition(*device.TakeAttention());
  }
  if (row == nullptr) return CheckCondition(InvalidOpcode());
  if (row->needs_medium && medium) return CheckCondition(*medium);
  if (const auto failure = device.ConfiguredFailure(c)) return CheckCondition(*failure);
  return (device.*row->run)(c);
}

}  // namespace zambios
