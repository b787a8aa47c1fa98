// The SCSI commands by the names the machine file uses for them (refuse =, fail =).
#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace zambios {

// "FORMAT UNIT" -> 04h, "read (10)" -> 28h (case and blanks as NormalName takes them); nullopt
// for a name the driver does not know.
std::optional<uint8_t> OpcodeForName(const std::string& name);

}  // namespace zambios
