// Makes the unit object for a configured real target (type iscsi or sg).
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "zambios/real_unit_config.h"
#include "zambios/scsi_unit.h"

namespace zambios {

// Pre: config.kind != RealUnitKind::kNone. Nothing is opened or connected yet.
std::unique_ptr<ScsiUnit> MakeRealUnit(const RealUnitConfig& config,
                                       std::function<void(const std::string&)> log);

}  // namespace zambios
