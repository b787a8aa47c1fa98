// What the units on real targets (iSCSI, SCSI generic) share: the opening of every command
// (the CDB check, reaching the target, the kept answers of the driver's own figure questions),
// the planning of the data phase and the command's timeout, what the answers teach about the
// target, and their log lines. A transport only sends one planned command.
#pragma once
#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "zambios/real_unit_cdb.h"
#include "zambios/real_unit_config.h"
#include "zambios/scsi_unit.h"

namespace zambios {

using LogLine = std::function<void(const std::string&)>;

class RealUnit : public ScsiUnit {
 public:
  ScsiResult Execute(const ScsiCommand& command) final;

 protected:
  RealUnit(RealUnitConfig config, LogLine log) : config_(std::move(config)), log_(std::move(log)) {}

  // Connects or opens the device when it is not yet; false with the failure when it cannot
  // (the reason is logged).
  virtual bool Reach(TransportFailure* failure) = 0;
  // Sends one command over the transport. Pre: the phase is no overrun.
  virtual ScsiResult Transport(const ScsiCommand& command, const DataPhase& phase,
                               uint32_t timeout_s) = 0;

  // Plans the data phase, sends the command and learns from a good answer; no kept answers.
  ScsiResult Send(const ScsiCommand& command);
  void Log(const std::string& text) const;
  // "28h": the operation code for log lines.
  static std::string OpcodeText(std::span<const uint8_t> cdb);

  RealUnitConfig config_;
  LogLine log_;
  TargetFacts facts_;
  AnswerCache answers_;
};

}  // namespace zambios
