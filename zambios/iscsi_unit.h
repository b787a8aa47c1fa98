// A unit on an iSCSI target: each command goes to the target's LUN as one SCSI task over a
// session of its own. Every wait for the network is bounded by the unit's timeout (its format
// timeout for FORMAT UNIT and ERASE); a lost or
// stalled connection fails the command with 02/08/00 (or 02/08/01 for a timeout), writes a
// line to the driver's log, and the next command connects again. After each login the unit
// takes the target's reset report itself, so a reconnect does not look like a medium change.
#pragma once
#include <chrono>
#include <functional>
#include <string>

#include "zambios/real_unit_cdb.h"
#include "zambios/real_unit_config.h"
#include "zambios/scsi_unit.h"

struct iscsi_context;

namespace zambios {

using LogLine = std::function<void(const std::string&)>;

class IscsiUnit : public ScsiUnit {
 public:
  IscsiUnit(RealUnitConfig config, LogLine log);
  ~IscsiUnit() override;
  IscsiUnit(const IscsiUnit&) = delete;
  IscsiUnit& operator=(const IscsiUnit&) = delete;

  ScsiResult Execute(const ScsiCommand& command) override;
  // Logs out (waiting at most a second) and closes the connection.
  void Close() override;
  std::string Describe() const override { return "iscsi " + config_.url; }
  bool connected() const { return context_ != nullptr; }

 private:
  using Clock = std::chrono::steady_clock;
  enum class Wait : uint8_t { kDone, kTimeout, kBroken };

  bool Connect(TransportFailure* failure);
  ScsiResult Send(const ScsiCommand& command);
  // Serves the connection until *done or the deadline.
  Wait Serve(const bool& done, Clock::time_point deadline);
  void Drop();
  // The transport's last error text, with any secret taken out.
  std::string ErrorText() const;
  void Log(const std::string& text) const;

  RealUnitConfig config_;
  LogLine log_;
  iscsi_context* context_ = nullptr;
  TargetFacts facts_;
  AnswerCache answers_;
};

}  // namespace zambios
