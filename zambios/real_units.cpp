/*
 * Chooses the unit class by config.kind; whatever is not kIscsi becomes an SgUnit, which is why
 * kNone must be ruled out beforehand.
 */
#include "zambios/real_units.h"

#include "zambios/iscsi_unit.h"
#include "zambios/sg_unit.h"

namespace zambios {

std::unique_ptr<ScsiUnit> MakeRealUnit(const RealUnitConfig& config,
                                       std::function<void(const std::string&)> log) {
  if (config.kind == RealUnitKind::kIscsi) {
    return std::make_unique<IscsiUnit>(config, std::move(log));
  }
  return std::make_unique<SgUnit>(config, std::move(log));
}

}  // namespace zambios
