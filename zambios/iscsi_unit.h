// A unit on an iSCSI target: each command goes to the target's LUN as one SCSI task over a
// session of its own. Every wait for the network is bounded by the unit's timeout (its format
// timeout for FORMAT UNIT and ERASE); a lost or
// stalled connection fails the command with 02/08/00 (or 02/08/01 for a timeout), writes a
// line to the driver's log, and the next command connects again. After each login the unit
// takes the target's reset report itself, so a reconnect does not look like a medium change.
#pragma once
#include <chrono>
#include <string>

#include "zambios/real_unit.h"

struct iscsi_context;

namespace zambios {

class IscsiUnit : public RealUnit {
 public:
  IscsiUnit(RealUnitConfig config, LogLine log);
  ~IscsiUnit() override;
  IscsiUnit(const IscsiUnit&) = delete;
  IscsiUnit& operator=(const IscsiUnit&) = delete;

  // Logs out (waiting at most a second) and closes the connection.
  void Close() override;
  std::string Describe() const override { return "iscsi " + config_.url; }
  bool connected() const { return context_ != nullptr; }

 private:
  using Clock = std::chrono::steady_clock;
  enum class Wait : uint8_t { kDone, kTimeout, kBroken };

  // Logs in when there is no session.
  bool Reach(TransportFailure* failure) override;
  bool Connect(TransportFailure* failure);
  ScsiResult Transport(const ScsiCommand& command, const DataPhase& phase,
                       uint32_t timeout_s) override;
  // Serves the connection until *done or the deadline.
  Wait Serve(const bool& done, Clock::time_point deadline);
  void Drop();
  // The transport's last error text, with any secret taken out.
  std::string ErrorText() const;

  iscsi_context* context_ = nullptr;
};

}  // namespace zambios
