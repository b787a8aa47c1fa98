/*
 * Takes a command through the CDB check, the connection, the kept answers and the planned
 * transfer, with Reach and Transport supplied by the derived unit and facts_ and answers_ carried
 * from one command to the next.
 */
#include "zambios/real_unit.h"

#include <cstdio>

#include "zambios/sense.h"

namespace zambios {

ScsiResult RealUnit::Execute(const ScsiCommand& command) {
  if (command.cdb.empty() || command.cdb.size() > 16) return CheckCondition(InvalidOpcode());
  TransportFailure failure = TransportFailure::kConnection;
  if (!Reach(&failure)) return TransportFailed(failure);
  ScsiResult result;
  // Asked only after Reach, so a kept answer cannot hide a failed connection.
  if (answers_.Answer(command, &result)) return result;
  result = Send(command);
  // Failures are noted too, since they may empty the cache.
  answers_.Note(command, result);
  return result;
}

ScsiResult RealUnit::Send(const ScsiCommand& command) {
  const DataPhase phase = PlanDataPhase(command, facts_);
  if (phase.overrun) return ScsiResult{HostStatus::kOverrun};
  const uint32_t seconds =
      IsLongCommand(command.cdb) ? config_.format_timeout_s : config_.timeout_s;
  const ScsiResult result = Transport(command, phase, seconds);
  if (result.good()) {
    facts_.Learn(command.cdb, phase.length > 0 ? command.data : nullptr, result.transferred);
  }
  return result;
}

void RealUnit::Log(const std::string& text) const {
  if (log_) log_(Describe() + ": " + text);
}

std::string RealUnit::OpcodeText(std::span<const uint8_t> cdb) {
  char text[8];
  std::snprintf(text, sizeof(text), "%02Xh", cdb.empty() ? 0 : cdb[0]);
  return text;
}

}  // namespace zambios
