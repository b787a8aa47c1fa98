// The machine file's failure rules: `fail = WHAT KEY/ASC/ASCQ` makes a command of the programs
// answer CHECK CONDITION with that sense. WHAT is a command name (as `refuse` takes it) or an
// operation code ("2Ah", "0x2A"); for MODE SENSE and MODE SELECT it may be narrowed to a mode
// page ("page 01") and a page control ("current", "changeable", "default", "saved"; for MODE
// SELECT "saved" is a list sent with the save-pages bit, "current" one without):
//
//   fail = MODE SELECT 03/0C/00
//   fail = MODE SENSE page 01 saved 05/39/00
//   fail = FORMAT UNIT 03/31/00
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "scsi/commands.h"
#include "zambios/scsi_unit.h"

namespace zambios {

struct FailRule {
  uint8_t opcode = 0;
  std::optional<uint8_t> page;               // MODE SENSE / MODE SELECT only
  std::optional<scsi::PageControl> control;  // MODE SENSE / MODE SELECT only
  uint8_t key = 0;
  uint8_t asc = 0;
  uint8_t ascq = 0;
};

// The rule a value describes, or nullopt with the reason in *why.
std::optional<FailRule> ParseFailRule(const std::string& text, std::string* why);

// The first rule that the command meets, if any.
const FailRule* FailRuleFor(const std::vector<FailRule>& rules, const ScsiCommand& command);

}  // namespace zambios
